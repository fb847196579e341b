#pragma once
#include <QObject>
#include <QString>
#include <initializer_list>
#include <optional>

class QSocketNotifier;
class QWidget;

namespace wf {

class DataTree;

// One trainer per data tree. The first wordfern on a tree holds an advisory lock (flock) on the
// tree's folder, which the kernel releases when the process ends, however it ends, and listens on
// a local socket (in the abstract namespace, so none is left behind) named from the folder's
// canonical path and the user. A second wordfern on the tree asks the first, through that socket,
// to bring its window forward. The mini reader takes no such lock and runs beside either.
class TrainerLock : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        Held,      // this trainer has the tree (also when the tree's folder cannot be locked at all)
        Forwarded, // another trainer has it and has brought its window forward
        Refused,   // another trainer has it and could not be reached
    };
    explicit TrainerLock(QObject *parent = nullptr);
    ~TrainerLock() override;
    Claim claim(const QString &root);

signals:
    // A second trainer on the tree asks for this one's window.
    void raiseRequested();

private:
    void answer();

    int m_fd = -1, m_listener = -1;
    QSocketNotifier *m_notifier = nullptr;
};

// What the second trainer says when the first cannot be reached.
QString treeTakenMessage();

// Takes the tree for this trainer (`lock` keeps it until the program ends). When another trainer
// has it: returns 0 once that one has brought its window forward, or says treeTakenMessage() on
// stderr and in a message box and returns 1.
std::optional<int> claimTrainerTree(const DataTree &tree, TrainerLock *lock, const QString &displayName);

// Brings the first of `windows` that is shown (or else the first) forward: out of its minimised
// state, above the others and active; a dialog it has open comes along.
void bringForward(std::initializer_list<QWidget *> windows);

} // namespace wf
