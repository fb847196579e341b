#pragma once
#include <QColor>
#include <QLabel>

namespace wf {

// A window's note line: a plain-text label that says news in one colour and failures in another,
// both given by the window's skin description (`Color=` and `FailColor=` of its [Control] entry).
class NoteLine : public QLabel
{
    Q_OBJECT
public:
    enum class Tone { News, Failure };

    NoteLine(const QColor &news, const QColor &failure, QWidget *parent);

    void say(const QString &text, Tone tone);
    Tone tone() const { return m_tone; }

private:
    QColor m_news;
    QColor m_failure;
    Tone m_tone = Tone::News;
};

} // namespace wf
