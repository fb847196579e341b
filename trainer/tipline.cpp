#include "trainer/tipline.h"

#include "ui/skin/skinnedwidget.h"
#include "ui/widgets/plaintext.h"

#include <QLabel>
#include <algorithm>

namespace wf {

TipLine::TipLine(SkinnedWidget &host)
    : QObject(&host)
    , m_host(host)
    , m_label(host.label(QStringLiteral("tishilabel")))
{
    m_label->setWordWrap(true);
}

QString TipLine::text() const
{
    return m_label->text();
}

void TipLine::show(const QString &text)
{
    // The whole message is shown: wrapped onto more lines, as far down as the window reaches, when
    // it is wider than its place. The tool tip and the accessible text hold it whole too.
    const QString shown = cappedText(text, Qt::ElideMiddle, 1000);
    m_label->setText(shown);
    m_label->setToolTip(plainToolTip(text));
    m_label->setAccessibleName(shown);
    const QRect place = m_host.skin().place(m_label->objectName());
    const int needed = m_label->heightForWidth(place.width());
    const int room = m_host.height() - place.top();
    m_label->setGeometry(place.x(), place.y(), place.width(), std::max(place.height(), std::min(needed, room)));
}

void TipLine::showAnswersWaiting(bool waiting)
{
    static const QString waitingText = QStringLiteral("答案等待保存：另一个程序正在使用数据库或练习历史，它放开后答案和复习即会保存。");
    if (waiting) {
        if (text() != waitingText)
            m_beforeWaiting = text();
        show(waitingText);
    } else if (text() == waitingText) {
        show(m_beforeWaiting);
    }
}

} // namespace wf
