#pragma once
#include <QObject>
#include <QString>

class QLabel;

namespace wf {

class SkinnedWidget;

// The tip line of the main window (`tishilabel`): notes for the learner, each shown whole. While
// answers wait for another program to let go of the database, a note says so in front of the tip.
class TipLine : public QObject
{
    Q_OBJECT
public:
    // The line's label is a child of `host`, at the place of the host's skin.
    explicit TipLine(SkinnedWidget &host);

    QString text() const;
    void show(const QString &text);
    void showAnswersWaiting(bool waiting);

private:
    SkinnedWidget &m_host;
    QLabel *m_label;
    QString m_beforeWaiting; // the tip that "答案等待保存" stands in front of
};

} // namespace wf
