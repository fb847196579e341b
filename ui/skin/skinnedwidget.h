#pragma once
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "ui/skin/skinform.h"

class QCheckBox;

namespace wf {

class ButtonEx;
class NoteLine;

// A widget drawn by a skin form: the form's background picture (which carries the static texts)
// and its skinned buttons, placed from the description, with helpers that make the other controls
// named as in the description and put them at the places it gives. The base of the skinned windows
// and panels.
class SkinnedWidget : public QWidget
{
    Q_OBJECT
public:
    // Sized as the form's [Form] Size.
    SkinnedWidget(const QString &formName, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    const SkinForm &skin() const { return m_skin; }
    QString skinProblem() const; // includes a missing background picture

    // The skin's button of that name, or, when the skin has none, a plain button with the label and
    // place the built-in description gives it (see SkinForm::button), so that the widget stays usable.
    ButtonEx *button(const QString &name);
    // The control of that object name (its name in the skin description) and type among the
    // widget's descendants; null, with a warning, when there is none.
    template <class T = QWidget>
    T *part(const QString &name) const
    {
        T *found = findChild<T *>(name);
        if (!found)
            partMissing(name);
        return found;
    }
    // Puts `control` at the place the skin description gives to its objectName, with the look the
    // description gives it (see applyLook).
    void placeControl(QWidget *control) const;
    // The look the skin description gives to the control `name`.
    SkinForm::Look look(const QString &name) const { return m_skin.look(name); }
    // Gives `control` what `look` holds: its font; Color as its text colour, BackColor as its
    // background colour; Align as a label's or a line's alignment. What the look lacks stays.
    static void applyLook(QWidget *control, const SkinForm::Look &look);

    // A label named as in the skin description, at the place and with the look it gives, showing
    // plain text on the picture behind it. A child of `parent`, or of this widget.
    QLabel *label(const QString &name, const QString &text = {}, QWidget *parent = nullptr);
    // The note line named so: a label that says news in its Color and failures in its FailColor.
    NoteLine *noteLine(const QString &name);
    // A check box on the widget's picture, with the font of its description; its BackColor is the
    // colour of the picture behind it. It takes its own size unless the description gives one.
    QCheckBox *checkBox(const QString &name, const QString &caption, bool ticked);
    // Tab and Shift+Tab go through `controls` in this order (null entries are left out).
    static void setTabChain(const QList<QWidget *> &controls);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void partMissing(const QString &name) const;

    SkinForm m_skin;
    const QPixmap &background() const; // read on first use: the first paint, as a rule
    mutable QPixmap m_background;
    mutable bool m_backgroundRead = false;
    QHash<QString, ButtonEx *> m_buttons;
};

} // namespace wf
