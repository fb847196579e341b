/*
 * Builds a widget from its skin description: the constructor loads the form, fixes the size and
 * creates the skinned buttons, and the helpers then make the other controls. Place and look are
 * found by objectName, so a helper sets that name before it calls placeControl. The background is
 * read at first need, by a paint or by skinProblem, and kept in the widget's own size.
 */
#include "ui/skin/skinnedwidget.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/widgets/plaintext.h"
#include "ui/skin/noteline.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace wf {

SkinnedWidget::SkinnedWidget(const QString &formName, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_skin(SkinForm::load(formName))
{
    setObjectName(formName);
    setFixedSize(m_skin.size());
    m_buttons = m_skin.placeButtons(this);
}

const QPixmap &SkinnedWidget::background() const
{
    // The flag, not the picture, tells that reading was tried, so a null result is not asked for
    // again at each paint.
    if (!m_backgroundRead) {
        m_backgroundRead = true;
        m_background = m_skin.background();
        // paintEvent draws the picture unscaled at 0,0, so one of another size is stretched here
        // once, giving up its proportions to fill the widget.
        if (!m_background.isNull() && m_background.size() != size())
            m_background = m_background.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return m_background;
}

QString SkinnedWidget::skinProblem() const
{
    // Reading the background first lets m_skin notice a missing picture before it is asked for its
    // problem.
    background();
    return m_skin.problem();
}

ButtonEx *SkinnedWidget::button(const QString &name)
{
    if (ButtonEx *b = m_buttons.value(name))
        return b;
    const SkinForm::Button entry = m_skin.button(name);
    auto *b = new ButtonEx(this);
    b->setObjectName(name);
    b->setAppearance(ButtonEx::FlatLook);
    b->setCaption(entry.label.isEmpty() ? name : entry.label);
    b->setCaptionFont(cjkFont(QStringLiteral("宋体"), 10.5));
    b->setGeometry(entry.geometry);
    b->setCursor(pointingHandCursor());
    // Kept under its name, so that the next call returns this button instead of laying a second
    // one over it.
    m_buttons.insert(name, b);
    return b;
}

void SkinnedWidget::partMissing(const QString &name) const
{
    // This only warns: part() still returns null, which its caller has to handle.
    qWarning("%s has no control named %s of that type", qPrintable(objectName()), qPrintable(name));
}

void SkinnedWidget::placeControl(QWidget *control) const
{
    control->setGeometry(m_skin.place(control->objectName()));
    applyLook(control, m_skin.look(control->objectName()));
}

void SkinnedWidget::applyLook(QWidget *control, const SkinForm::Look &look)
{
    if (look.hasFont())
        control->setFont(look.font());
    const QColor ink = look.colour(), back = look.colour(QStringLiteral("BackColor"));
    if (ink.isValid() || back.isValid()) {
        // Starting from the control's present palette leaves the roles that the look does not give
        // as they were.
        QPalette pal = control->palette();
        if (ink.isValid()) {
            // Labels draw their text with WindowText and line edits with Text, so the one colour
            // goes to both.
            pal.setColor(QPalette::WindowText, ink);
            pal.setColor(QPalette::Text, ink);
        }
        if (back.isValid())
            pal.setColor(QPalette::Window, back);
        control->setPalette(pal);
    }
    if (const Qt::Alignment align = look.alignment()) {
        if (auto *l = qobject_cast<QLabel *>(control))
            l->setAlignment(align);
        else if (auto *line = qobject_cast<QLineEdit *>(control))
            line->setAlignment(align);
    }
}

QLabel *SkinnedWidget::label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = plainLabel(new QLabel(text, parent ? parent : this));
    l->setObjectName(name);
    placeControl(l);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

NoteLine *SkinnedWidget::noteLine(const QString &name)
{
    const SkinForm::Look look = m_skin.look(name);
    auto *l = new NoteLine(look.colour(), look.colour(QStringLiteral("FailColor")), this);
    l->setObjectName(name);
    placeControl(l);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

namespace {

// A check box whose focus shows as a ring round its box: the style's mark goes round the caption,
// and the panels' boxes have none (their captions are part of the picture).
class RingedCheckBox : public QCheckBox
{
public:
    // The ring is white on a background of lightness below 128 and dark otherwise; an invalid
    // background counts as light.
    RingedCheckBox(const QString &caption, const QColor &background, QWidget *parent)
        : QCheckBox(caption, parent)
        , m_ink(background.isValid() && background.lightness() < 128 ? QColor(Qt::white) : QColor(0x24, 0x41, 0x5A))
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QCheckBox::paintEvent(event);
        if (!hasFocus())
            return;
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QPainter p(this);
        p.setPen(QPen(m_ink, 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline, so the ring is kept one pixel inside the
        // widget, or its outer half would be cut off. A box starting at x = 0 gets its line at x =
        // 1, covering 0 to 2.
        p.drawRect(QRectF(box).adjusted(0, 0, 0, 0).intersected(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }

private:
    QColor m_ink;
};

} // namespace

QCheckBox *SkinnedWidget::checkBox(const QString &name, const QString &caption, bool ticked)
{
    const SkinForm::Look look = m_skin.look(name);
    const QColor background = look.colour(QStringLiteral("BackColor"));
    auto *box = new RingedCheckBox(caption, background, this);
    box->setObjectName(name);
    if (look.hasFont())
        box->setFont(look.font());
    box->setChecked(ticked);
    box->setCursor(pointingHandCursor());
    // The picture shows through around the box; on a dark one the caption is light. The box itself
    // keeps its light face, so that it is seen ticked and clear alike.
    box->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = box->palette();
    if (background.isValid() && background.lightness() < 128)
        pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    const QRect place = m_skin.place(name);
    // The size is taken from the caption and font, so the font has to be set before this. It stays
    // when the description gives only a point, as the place is then empty; a full place overrides
    // it below.
    box->adjustSize();
    box->move(place.topLeft());
    if (!place.isEmpty())
        box->setFixedSize(place.size());
    return box;
}

void SkinnedWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (const QPixmap &picture = background(); picture.isNull())
        p.fillRect(rect(), palette().window());
    else
        p.drawPixmap(0, 0, picture);
}

void SkinnedWidget::setTabChain(const QList<QWidget *> &controls)
{
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        if (!control)
            continue;
        // setTabOrder links two controls at a time, so each is tied to the last one that was not
        // null: a, null, b links a to b.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace wf
