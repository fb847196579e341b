/*
 * Lets the user choose between two ways of marking the accent, each shown with a drawn sample.
 * showFor() checks the button of the style in use, and a click goes through choose(), which
 * switches the shared AccentDisplay first and then writes the choice to the settings file. The
 * note under the choices tells whether that write worked.
 */
#include "trainer/settingswindow.h"

#include "core/accent/notation.h"
#include "core/base/settingsfile.h"
#include "ui/desktop/windowhints.h"
#include "ui/widgets/accentmarks.h"
#include "ui/widgets/buttonex.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QWindow>

namespace wf {

namespace {

// A word drawn with its accent in one style, whatever style is in use: what each choice looks like.
class AccentSample : public QWidget
{
public:
    AccentSample(AccentStyle style, QWidget *parent)
        : QWidget(parent)
        , m_style(style)
        , m_notation(*accentNotation(QStringLiteral("せんせい"), 3))
    {
        setAccessibleName(m_notation.spoken());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        drawAccentReading(p, rect(), Qt::AlignLeft | Qt::AlignVCenter, m_notation, m_style, {},
                          QStringLiteral("（先生）"));
    }

private:
    AccentStyle m_style;
    AccentNotation m_notation;
};

} // namespace

SettingsWindow::SettingsWindow(DataTree tree)
    : SkinWindow(QStringLiteral("shezhi"), nullptr, Qt::Tool)
    , m_tree(std::move(tree))
{
    setWindowTitle(QStringLiteral("设置"));
    setRoundedOutline();
    m_line = new QRadioButton(QStringLiteral("音高线"), this);
    m_line->setObjectName(QStringLiteral("zhongyin(0)"));
    m_line->setAccessibleDescription(QStringLiteral("在读音的高音拍上画线，降调处画下折"));
    m_digits = new QRadioButton(QStringLiteral("数字"), this);
    m_digits->setObjectName(QStringLiteral("zhongyin(1)"));
    m_digits->setAccessibleDescription(QStringLiteral("在读音后写出降调的位置，如 せんせい³"));
    for (QRadioButton *r : {m_line, m_digits}) {
        placeControl(r);
        // Connected to clicked, which setChecked() does not emit: showFor() can check a button
        // without applying and saving the style again.
        connect(r, &QRadioButton::clicked, this, [this, r] { choose(r == m_digits); });
    }
    for (int i = 0; i < 2; ++i) {
        // The samples follow the order of the radio buttons: yangli(0) belongs to zhongyin(0), the
        // line, and yangli(1) to zhongyin(1), the digits.
        auto *sample = new AccentSample(i == 0 ? AccentStyle::Line : AccentStyle::Digits, this);
        sample->setObjectName(QStringLiteral("yangli(%1)").arg(i));
        QFont larger = sample->font(); // the window's font, a size up: the samples are what is chosen
        larger.setPointSizeF(larger.pointSizeF() * 1.3);
        sample->setFont(larger);
        placeControl(sample);
    }
    m_note = label(QStringLiteral("tishi"));
    m_note->setWordWrap(true);
    ButtonEx *close = button(QStringLiteral("guanbibtn"));
    connect(close, &ButtonEx::Click, this, &QWidget::close);
    setTabChain({m_line, m_digits, close});
}

QString SettingsWindow::note() const
{
    return m_note->text();
}

void SettingsWindow::showFor(QWidget *owner)
{
    // The style is read at each showing, so a change made elsewhere since the last time is picked
    // up.
    const bool digits = AccentDisplay::instance().style() == AccentStyle::Digits;
    (digits ? m_digits : m_line)->setChecked(true);
    // The message of an earlier choice would otherwise still stand there.
    m_note->clear();
    showAbove(owner);
    (digits ? m_digits : m_line)->setFocus(Qt::OtherFocusReason);
}

void SettingsWindow::choose(bool digits)
{
    const AccentStyle style = digits ? AccentStyle::Digits : AccentStyle::Line;
    // Applied before saving: when the write fails, the new style stays in use and the note gives
    // the reason it was not stored.
    AccentDisplay::instance().setStyle(style);
    SettingsFile settings(m_tree.settingsFile());
    QString error;
    if (!writeAccentStyle(settings, style, &error))
        m_note->setText(QStringLiteral("已改用这种标记，但没有保存到设置文件：%1").arg(error));
    else
        m_note->setText(QStringLiteral("已保存。迷你朗读条也会改用这种标记。"));
}

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape ends here; other keys go on to the base class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    SkinWindow::keyPressEvent(event);
}

} // namespace wf
