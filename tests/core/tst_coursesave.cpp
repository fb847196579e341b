// A course save stopped half way or meeting a full disk: a save killed (kill -9) at each of its
// write steps and at random moments, in a process of its own, and a save on a small disk filled to
// several levels. Afterwards (the next start or save) the tree is byte for byte as before the save,
// or holds the course whole; the key can be used again; the reason said is the true one.
#include "core/base/datatree.h"
#include "core/maker/coursewriter.h"
#include "core/maker/questionsets.h"
#include "support/demotree.h"
#include "support/sqlfile.h"
#include "support/wavfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wf;
using namespace wf::testing;

namespace {

CourseDraft bigDraft(const QString &recording, int words)
{
    CourseDraft draft;
    draft.name = draft.key = QStringLiteral("big");
    draft.recording = recording;
    for (int i = 0; i < words; ++i) {
        DraftRow r;
        r.jp = QStringLiteral("語%1").arg(i);
        r.fy = QStringLiteral("ご");
        r.cn = QStringLiteral("词%1").arg(i % 100);
        r.start = i;
        r.end = i + 0.5;
        draft.rows.push_back(r);
    }
    return draft;
}

// Saves in a child process that is killed at `step` (the save's step hook) or, when `afterMs` is not
// negative, that many milliseconds after it started. Returns how the child ended: "killed", "saved"
// or "failed".
QString saveInChild(const DataTree &tree, const CourseDraft &draft, const QByteArray &step, int afterMs = -1)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setCourseSaveStepHook([step](const char *at) {
            if (step == at)
                ::raise(SIGKILL);
        });
        QString error;
        _exit(saveCourse(tree, draft, nullptr, &error) ? 0 : 1);
    }
    if (afterMs >= 0) {
        QTest::qSleep(afterMs);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return QStringLiteral("lost");
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL ? QStringLiteral("killed") : QStringLiteral("crashed");
    return WEXITSTATUS(status) == 0 ? QStringLiteral("saved") : QStringLiteral("failed");
}

// Whether the tree holds the course `key` of `words` words whole: in the course list, every word,
// the three question sets, its recording; nothing of the save left over.
QString courseWhole(const DataTree &tree, const QString &key, int words)
{
    const int study = queryValue(tree.wordDatabase(), QStringLiteral("SELECT count(*) FROM study WHERE id = ?"), {key + "单词"}).toInt();
    const int listed = queryValue(tree.wordDatabase(), QStringLiteral("SELECT count(*) FROM kecheng WHERE kb = ?"), {key}).toInt();
    const int questions = queryValue(tree.practiceDatabase(), QStringLiteral("SELECT count(*) FROM lianxi WHERE id LIKE ?"),
                                     {key + "%"}).toInt();
    const bool recording = QFileInfo::exists(tree.path(QStringLiteral("music/%1.wav").arg(key)));
    QStringList leftOver = QDir(tree.path(QStringLiteral("music"))).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    leftOver += QDir(tree.path(QStringLiteral("data"))).entryList({QStringLiteral("coursesave*")}, QDir::Files | QDir::Hidden);
    return QStringLiteral("listed %1, words %2, questions %3, recording %4, left over: %5")
        .arg(listed).arg(study).arg(questions).arg(recording).arg(leftOver.join(QLatin1Char(' ')));
}

QString expectedWhole(const QString &, int words)
{
    return QStringLiteral("listed 1, words %1, questions %2, recording 1, left over: ").arg(words).arg(3 * words);
}

// What differs between two trees' files (their paths), -wal and -shm aside.
QStringList differences(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            out << QStringLiteral("gone: ") + it.key();
        else if (after.value(it.key()) != it.value())
            out << QStringLiteral("changed: ") + it.key();
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            out << QStringLiteral("new: ") + it.key();
    return out;
}

// A small tmpfs mounted for the test (only the superuser may mount one).
struct SmallDisk
{
    explicit SmallDisk(qint64 bytes)
    {
        if (!dir.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
        if (!mounted)
            why = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    // Fills the disk with a file of its own until `free` bytes are left.
    bool leave(qint64 free)
    {
        QFile filler(dir.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const qint64 full = filler.size();
        return QFile::resize(filler.fileName(), std::max<qint64>(0, full - free));
    }
    QTemporaryDir dir;
    bool mounted = false;
    QString why;
};

} // namespace

class TestCourseSave : public QObject
{
    Q_OBJECT

private slots:
    void killedAtAStepLeavesTheTreeOrTheCourse_data();
    void killedAtAStepLeavesTheTreeOrTheCourse();
    void killedAtRandomNeverLeavesAPartialCourse();
    void aFullDiskLeavesTheTreeAndSaysWhy_data();
    void aFullDiskLeavesTheTreeAndSaysWhy();
};

void TestCourseSave::killedAtAStepLeavesTheTreeOrTheCourse_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<bool>("committed"); // the words were committed: the course is finished
    QTest::addColumn<bool>("bySave");    // the next save settles it (else the next start)
    QTest::addColumn<bool>("wal");       // the databases in WAL mode, as the programs keep them
    QTest::newRow("record written, next start") << QByteArray("record") << false << false << false;
    QTest::newRow("recording copied, next save") << QByteArray("recording") << false << true << false;
    QTest::newRow("practice rows in, next start") << QByteArray("practice rows") << false << false << false;
    QTest::newRow("word rows in, next save") << QByteArray("word rows") << false << true << false;
    QTest::newRow("words committed, next start") << QByteArray("words committed") << true << false << false;
    QTest::newRow("words committed, next save") << QByteArray("words committed") << true << true << false;
    QTest::newRow("practice committed, next start") << QByteArray("practice committed") << true << false << false;
    QTest::newRow("WAL: practice rows in, next start") << QByteArray("practice rows") << false << false << true;
    QTest::newRow("WAL: word rows in, next start") << QByteArray("word rows") << false << false << true;
    QTest::newRow("WAL: words committed, next start") << QByteArray("words committed") << true << false << true;
}

void TestCourseSave::killedAtAStepLeavesTheTreeOrTheCourse()
{
    QFETCH(QByteArray, step);
    QFETCH(bool, committed);
    QFETCH(bool, bySave);
    QFETCH(bool, wal);
    DemoTree demo;
    QVERIFY(demo.ok);
    const DataTree tree = demo.tree();
    for (const QString &db : {tree.wordDatabase(), tree.practiceDatabase()})
        if (wal)
            QCOMPARE(queryValue(db, QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
    QTemporaryDir outside;
    const QString recording = outside.filePath(QStringLiteral("lesson.wav"));
    QVERIFY(writeWav(recording, 3.0));
    constexpr int Words = 3000;
    const CourseDraft draft = bigDraft(recording, Words);
    const QMap<QString, QByteArray> before = treeFiles(tree.root());

    QCOMPARE(saveInChild(tree, draft, step), QStringLiteral("killed"));
    if (!committed) {
        // Asking for the key (as --make-course --key does before it saves) finds it free.
        QString error;
        QVERIFY2(courseKeyFree(tree, QStringLiteral("big"), &error), qPrintable(error));
        QCOMPARE(proposeCourseKey(tree, QStringLiteral("big")), QStringLiteral("big"));
    }
    if (bySave) {
        // The next save of the same course: a course already there is refused as a new one; else the key is free.
        QString notice, error;
        const bool saved = saveCourse(tree, draft, &notice, &error);
        QCOMPARE(saved, !committed);
        if (committed)
            QVERIFY2(error.contains(QStringLiteral("已被另一门课程使用")), qPrintable(error));
        QCOMPARE(courseWhole(tree, QStringLiteral("big"), Words), expectedWhole(QStringLiteral("big"), Words));
        return;
    }
    QString error;
    QVERIFY2(finishInterruptedSave(tree, &error), qPrintable(error));
    if (committed) {
        QCOMPARE(courseWhole(tree, QStringLiteral("big"), Words), expectedWhole(QStringLiteral("big"), Words));
        // The same question sets as a save that was not stopped writes.
        DemoTree whole;
        QVERIFY(whole.ok);
        QVERIFY(saveCourse(whole.tree(), draft, nullptr, &error));
        const QString sets = QStringLiteral("SELECT group_concat(id || idd || timu || a || b || c || d || xuanxiang || daan || "
                                            "start || \"end\" || sound || nin || shuru, '/') FROM lianxi WHERE id LIKE 'big%'");
        QCOMPARE(queryValue(tree.practiceDatabase(), sets), queryValue(whole.tree().practiceDatabase(), sets));
    } else {
        const QStringList changed = differences(before, treeFiles(tree.root()));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char(' '))));
        QVERIFY(courseKeyFree(tree, QStringLiteral("big"), &error));
    }
}

// kill -9 at random moments of a 20,000-word save: each time the tree is as before or the course whole.
void TestCourseSave::killedAtRandomNeverLeavesAPartialCourse()
{
    QTemporaryDir outside;
    const QString recording = outside.filePath(QStringLiteral("lesson.wav"));
    QVERIFY(writeWav(recording, 3.0));
    const CourseDraft draft = bigDraft(recording, 20000);
    qint64 wholeMs = 0;
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        QElapsedTimer t;
        t.start();
        QCOMPARE(saveInChild(demo.tree(), draft, {}), QStringLiteral("saved"));
        wholeMs = t.elapsed();
    }
    QRandomGenerator random(28);
    int asBefore = 0, whole = 0;
    for (int round = 0; round < 8; ++round) {
        DemoTree demo;
        QVERIFY(demo.ok);
        const DataTree tree = demo.tree();
        const QMap<QString, QByteArray> before = treeFiles(tree.root());
        const QString ended = saveInChild(tree, draft, {}, int(random.bounded(wholeMs * 5 / 4 + 1)));
        QVERIFY2(ended == QStringLiteral("killed") || ended == QStringLiteral("saved"), qPrintable(ended));
        QString error;
        QVERIFY2(finishInterruptedSave(tree, &error), qPrintable(error));
        const QStringList changed = differences(before, treeFiles(tree.root()));
        if (changed.isEmpty()) {
            ++asBefore;
            continue;
        }
        QVERIFY2(courseWhole(tree, QStringLiteral("big"), 20000) == expectedWhole(QStringLiteral("big"), 20000),
                 qPrintable(courseWhole(tree, QStringLiteral("big"), 20000) + QStringLiteral("; ") + changed.join(QLatin1Char(' '))));
        ++whole;
    }
    qInfo("8 kills: %d trees as before, %d with the course whole", asBefore, whole);
}

void TestCourseSave::aFullDiskLeavesTheTreeAndSaysWhy_data()
{
    QTest::addColumn<qint64>("free");
    QTest::newRow("0 KB") << qint64(0);
    QTest::newRow("64 KB") << qint64(64 << 10);
    QTest::newRow("1 MB") << qint64(1 << 20);
    QTest::newRow("4 MB") << qint64(4 << 20);
    QTest::newRow("8 MB") << qint64(8 << 20);
    QTest::newRow("14 MB") << qint64(14 << 20);
    QTest::newRow("14.25 MB") << qint64(57 << 18);
    QTest::newRow("14.5 MB") << qint64(58 << 18);
    QTest::newRow("14.75 MB") << qint64(59 << 18);
    QTest::newRow("15 MB") << qint64(15 << 20);
    QTest::newRow("16 MB") << qint64(16 << 20);
    QTest::newRow("17 MB") << qint64(17 << 20);
    QTest::newRow("18 MB") << qint64(18 << 20);
    QTest::newRow("24 MB") << qint64(24 << 20);
}

void TestCourseSave::aFullDiskLeavesTheTreeAndSaysWhy()
{
    QFETCH(qint64, free);
    if (::geteuid() != 0)
        QSKIP("only the superuser mounts the small disk this test fills");
    SmallDisk disk(qint64(96) << 20);
    if (!disk.mounted)
        QSKIP(qPrintable(QStringLiteral("no small disk could be mounted: ") + disk.why));
    const QString root = disk.dir.filePath(QStringLiteral("tree"));
    QVERIFY(copyDemoTree(root));
    const DataTree tree(root);
    QTemporaryDir outside;
    const QString recording = outside.filePath(QStringLiteral("lesson.wav"));
    QVERIFY(writeWav(recording, 3.0));
    const CourseDraft draft = bigDraft(recording, 20000);
    const QMap<QString, QByteArray> before = treeFiles(root);
    QVERIFY(disk.leave(free));

    // Asking whether the key is free says the disk, not that the key is used.
    QString error;
    if (!courseKeyFree(tree, QStringLiteral("big"), &error))
        QVERIFY2(!error.contains(QStringLiteral("已被使用")), qPrintable(error));
    QString notice;
    error.clear();
    const bool saved = saveCourse(tree, draft, &notice, &error);
    qInfo("%lld bytes free: %s", free, saved ? "saved, whole" : qPrintable(QStringLiteral("not saved: ") + error));
    QVERIFY2(finishInterruptedSave(tree, &error), qPrintable(error));
    if (saved) {
        QCOMPARE(courseWhole(tree, QStringLiteral("big"), 20000), expectedWhole(QStringLiteral("big"), 20000));
        return;
    }
    QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("已被")), qPrintable(error));
    QCOMPARE(differences(before, treeFiles(root)), QStringList());
    // With room again the same key is saved.
    QVERIFY(QFile::remove(disk.dir.filePath(QStringLiteral("filler"))));
    QVERIFY2(saveCourse(tree, draft, &notice, &error), qPrintable(error));
    QCOMPARE(courseWhole(tree, QStringLiteral("big"), 20000), expectedWhole(QStringLiteral("big"), 20000));
}

QTEST_GUILESS_MAIN(TestCourseSave)
#include "tst_coursesave.moc"
