#include "startup/trainerlock.h"
#include "core/base/errors.h"
#include "core/base/datatree.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wf {
namespace {

constexpr int AnswerWaitMs = 3000; // how long a second trainer waits for the first one's answer
constexpr char kRaise[] = "raise\n", kRaised[] = "raised\n";

// The socket's address in the abstract namespace (a leading NUL byte): from the user and the tree.
socklen_t socketAddress(const QString &root, sockaddr_un *address)
{
    const QString canonical = QFileInfo(root).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? root : canonical),
                                                     QCryptographicHash::Sha256).toHex().left(32);
    const QByteArray name = "wordfern-" + QByteArray::number(::getuid()) + '-' + hash;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path + 1, name.constData(), size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Waits until `fd` can be read or the deadline passes.
bool readable(int fd, const QDeadlineTimer &deadline)
{
    pollfd p{fd, POLLIN, 0};
    int status;
    while ((status = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())))) < 0 && errno == EINTR) {
    }
    return status > 0;
}

// Asks the trainer listening at `address` to bring its window forward; true once it says it has.
bool askToRaise(const sockaddr_un &address, socklen_t length)
{
    const QDeadlineTimer deadline(AnswerWaitMs);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
            ::close(fd);
            QThread::msleep(50); // the first trainer may not listen yet
            continue;
        }
        QByteArray answer;
        if (::send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRaise - 1)) {
            char buffer[16];
            ssize_t n = 0;
            while (!answer.contains('\n') && readable(fd, deadline) && (n = ::read(fd, buffer, sizeof buffer)) > 0)
                answer.append(buffer, n);
        }
        ::close(fd);
        return answer == kRaised;
    }
    return false;
}

} // namespace

TrainerLock::TrainerLock(QObject *parent)
    : QObject(parent)
{
}

TrainerLock::~TrainerLock()
{
    delete m_notifier;
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_fd >= 0)
        ::close(m_fd);
}

TrainerLock::Claim TrainerLock::claim(const QString &root)
{
    m_fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return Claim::Held;
    int status;
    while ((status = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    sockaddr_un address;
    const socklen_t length = socketAddress(root, &address);
    if (status != 0) {
        ::close(m_fd);
        m_fd = -1;
        return askToRaise(address, length) ? Claim::Forwarded : Claim::Refused;
    }
    // Without the socket the tree is still ours; a second trainer then says that it is taken.
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener >= 0 && ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), length) == 0
        && ::listen(m_listener, 4) == 0) {
        m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read);
        connect(m_notifier, &QSocketNotifier::activated, this, &TrainerLock::answer);
    } else if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
    return Claim::Held;
}

void TrainerLock::answer()
{
    int fd;
    while ((fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
        // A second trainer writes its request at once; one that does not is not waited for long.
        QByteArray request;
        char buffer[16];
        ssize_t n = 0;
        const QDeadlineTimer deadline(200);
        while (!request.contains('\n') && request.size() < 64 && readable(fd, deadline)
               && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            request.append(buffer, n);
        if (request == kRaise) {
            emit raiseRequested();
            ::send(fd, kRaised, sizeof kRaised - 1, MSG_NOSIGNAL);
        }
        ::close(fd);
    }
}

void bringForward(std::initializer_list<QWidget *> windows)
{
    QWidget *chosen = nullptr;
    for (QWidget *w : windows)
        if (w && (!chosen || (w->isVisible() && !chosen->isVisible())))
            chosen = w;
    if (!chosen)
        return;
    // A window minimised by the program's own means (the trainer hides its main window and
    // minimises its taskbar proxy) comes back with its minimised companion.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != chosen && w->isMinimized() && !w->isHidden())
            w->showNormal();
    if (chosen->isMinimized())
        chosen->showNormal();
    chosen->show();
    chosen->raise();
    chosen->activateWindow();
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

QString treeTakenMessage()
{
    return QStringLiteral("这个数据文件夹已在另一个 wordfern 中打开。");
}

std::optional<int> claimTrainerTree(const DataTree &tree, TrainerLock *lock, const QString &displayName)
{
    switch (lock->claim(tree.root())) {
    case TrainerLock::Claim::Held:
        return std::nullopt;
    case TrainerLock::Claim::Forwarded:
        printError(displayName + QStringLiteral(": 这个数据文件夹已在另一个 wordfern 中打开，已把它的窗口移到前面。"));
        return 0;
    case TrainerLock::Claim::Refused:
        break;
    }
    printError(displayName + QStringLiteral(": ") + treeTakenMessage());
    QMessageBox::critical(nullptr, displayName, treeTakenMessage());
    return 1;
}

} // namespace wf
