/*
 * Tells Qt's accessibility layer what the self-drawn buttons, check boxes and radio buttons are.
 * controlFactory() picks a wrapper by class name; the wrappers hold no state of their own but read
 * the widget at each query, and send actions to its click(). ButtonEx has its own wrapper, while
 * the check box and radio button share AccessibleChoice and differ by role.
 */
#include "ui/widgets/accessiblecontrols.h"

#include <QAccessibleWidget>

#include "ui/widgets/buttonex.h"
#include "ui/widgets/xpcheckbox.h"
#include "ui/widgets/xpradiobutton.h"

namespace wf {

namespace {

// A doubled mark is parked as \x01 while the single ones are removed, so it survives as a real
// ampersand: "R&&D &Go" becomes "R&D Go".
QString withoutAccessMarks(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

class AccessibleButtonEx : public QAccessibleWidget
{
public:
    explicit AccessibleButtonEx(ButtonEx *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    // The cast holds because controlFactory() makes this wrapper only for wf::ButtonEx objects.
    ButtonEx *button() const { return static_cast<ButtonEx *>(widget()); }
    bool isToggle() const { return button()->style() == 1; }

    // The accessible name (a skin's label), else the caption, else the tool tip.
    QString name() const
    {
        if (!button()->accessibleName().isEmpty())
            return button()->accessibleName();
        const QString caption = withoutAccessMarks(button()->caption());
        if (!caption.isEmpty())
            return caption;
        return button()->toolTip().isEmpty() ? button()->toolTipText() : button()->toolTip();
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return name();
        if (t == QAccessible::Description && button()->toolTip() != name())
            return button()->toolTip();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (isToggle()) {
            s.checkable = true;
            s.checked = button()->value() == 0; // a toggle is down while its value is 0
        }
        // A drawn state of 0 is the down face. A toggle reports it through checked above, so it is
        // not called pressed as well.
        s.pressed = button()->drawnState() == 0 && !isToggle();
        return s;
    }

    QStringList actionNames() const override
    {
        // keyBindingsForAction() looks the action up in this list, so a disabled button loses its
        // key binding too.
        if (!button()->isEnabled())
            return {};
        return {isToggle() ? toggleAction() : pressAction()};
    }

    void doAction(const QString &action) override
    {
        // Either name is accepted for both styles; click() itself does nothing on a disabled
        // button.
        if (action == pressAction() || action == toggleAction())
            button()->click();
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        // An access key of G is reported as Alt+G, the shortcut that ButtonEx::setCaption() grabs.
        if (!actionNames().contains(action) || button()->accessKey().isEmpty())
            return {};
        return {QStringLiteral("Alt+") + button()->accessKey()};
    }
};

class AccessibleChoice : public QAccessibleWidget
{
public:
    AccessibleChoice(XpChoice *choice, QAccessible::Role role)
        : QAccessibleWidget(choice, role)
    {
    }

    XpChoice *choice() const { return static_cast<XpChoice *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!choice()->accessibleName().isEmpty())
                return choice()->accessibleName();
            const QString caption = withoutAccessMarks(choice()->caption());
            return caption.isEmpty() ? choice()->toolTip() : caption;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // A check box has three values: 0 leaves both flags clear, 1 is checked and 2 is mixed. A
        // radio button's value is used directly as the checked flag.
        if (auto *box = qobject_cast<XpCheckBox *>(choice())) {
            s.checked = box->value() == 1;
            s.checkStateMixed = box->value() == 2;
        } else if (auto *radio = qobject_cast<XpRadioButton *>(choice())) {
            s.checked = radio->value();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        if (!choice()->isEnabled())
            return {};
        // The role given by the factory decides the name: a radio button is pressed, a check box
        // toggled.
        return {role() == QAccessible::RadioButton ? pressAction() : toggleAction()};
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() || action == toggleAction())
            choice()->click();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *controlFactory(const QString &className, QObject *object)
{
    // Qt asks with the object's class name and then those of its base classes, so a subclass of
    // these controls is matched as well. A null answer leaves the object to Qt's other factories.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("wf::ButtonEx"))
        return new AccessibleButtonEx(static_cast<ButtonEx *>(object));
    if (className == QLatin1String("wf::XpCheckBox"))
        return new AccessibleChoice(static_cast<XpChoice *>(object), QAccessible::CheckBox);
    if (className == QLatin1String("wf::XpRadioButton"))
        return new AccessibleChoice(static_cast<XpChoice *>(object), QAccessible::RadioButton);
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    // Each ButtonEx constructor calls this; the static's initialiser runs on the first call only,
    // which keeps the factory from being registered once per button.
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace wf
