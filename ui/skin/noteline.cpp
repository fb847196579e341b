/*
 * Shows a message in the colour of its tone and remembers the tone.
 */
#include "ui/skin/noteline.h"
#include "ui/widgets/plaintext.h"

namespace wf {

NoteLine::NoteLine(const QColor &news, const QColor &failure, QWidget *parent)
    : QLabel(parent)
    , m_news(news)
    , m_failure(failure)
{
    plainLabel(this);
}

void NoteLine::say(const QString &text, Tone tone)
{
    m_tone = tone;
    setText(text);
    const QColor &ink = tone == Tone::Failure ? m_failure : m_news;
    // A colour the skin leaves unset is invalid; the palette then stays unchanged.
    if (ink.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, ink);
        setPalette(pal);
    }
}

} // namespace wf
