// The write queue with the history's writes (reviews and runs) beside the answers: under another
// program's lock on the history, over an end, through a journal read in parts, and on a full disk.
#include "core/daily/historywrites.h"
#include "core/db/answerwriter.h"
#include "core/db/lessondb.h"
#include "support/demotree.h"
#include "support/sqlfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>

using namespace wf;
using namespace wf::testing;

namespace {

// A copy of the demo tree's practice database with an empty history file beside it, and a queue
// that takes the history's writes.
struct QueueTree
{
    QueueTree()
    {
        ok = dir.isValid() && copyDemoFolders(dir.path(), {QStringLiteral("data")})
             && writeReviews(tree().historyDatabase(), {});
        HistoryStore(tree().historyDatabase()).runs(QString(), 1, nullptr); // makes the tables
    }
    DataTree tree() const { return DataTree(dir.path()); }
    std::unique_ptr<AnswerWriter> writer() const
    {
        auto w = std::make_unique<AnswerWriter>(tree());
        w->setHistoryKinds(historyWriteKinds(tree().historyDatabase()));
        return w;
    }
    QStringList reviews() const
    {
        return queryColumn(tree().historyDatabase(),
                           QStringLiteral("SELECT word || '|' || rating FROM reviews ORDER BY rowid"));
    }
    int runs() const { return queryValue(tree().historyDatabase(), QStringLiteral("SELECT count(*) FROM runs")).toInt(); }

    QTemporaryDir dir;
    bool ok = false;
};

Review review(const QString &word, Rating rating)
{
    return {QStringLiteral("dext1"), word, 1766100000, rating};
}

HistoryRun run(int right, int wrong)
{
    HistoryRun r;
    r.finished = QDateTime::fromSecsSinceEpoch(1766100000, Qt::UTC);
    r.courseKey = QStringLiteral("dext1");
    r.courseName = QStringLiteral("第1课");
    r.direction = Direction::MeaningToWord;
    r.questions = right + wrong;
    r.right = right;
    r.wrong = wrong;
    r.score = right * 100 / std::max(1, right + wrong);
    for (int i = 0; i < right + wrong; ++i)
        r.answers.append({QStringLiteral("学生"), QStringLiteral("がくせい"), QStringLiteral("がくせい"),
                          i < right ? QStringLiteral("正确") : QStringLiteral("错误"), {}, {}, {}});
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWriteQueue : public QObject
{
    Q_OBJECT

private slots:
    // Another program holds BEGIN IMMEDIATE on the history: each review and the run are queued at
    // once, the queue says it waits, and once the lock goes every one is stored, in order.
    void historyWritesWaitForALockInOrder()
    {
        QueueTree t;
        QVERIFY(t.ok);
        auto writer = t.writer();
        QSignalSpy waiting(writer.get(), &AnswerWriter::waitingChanged);
        QSignalSpy done(writer.get(), &AnswerWriter::historyWriteDone);
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(t.tree().historyDatabase(), &error), qPrintable(error));

        QElapsedTimer clock;
        clock.start();
        for (const auto &[word, rating] : {std::pair{QStringLiteral("学生"), Rating::Good},
                                           std::pair{QStringLiteral("先生"), Rating::Again},
                                           std::pair{QStringLiteral("医者"), Rating::Good}})
            QVERIFY(writer->enqueueHistory(reviewWrite(review(word, rating)), &error) != 0);
        const quint64 runTicket = writer->enqueueHistory(runWrite(run(2, 1)), &error);
        QVERIFY(runTicket != 0);
        QTRY_COMPARE(waiting.count(), 1);
        QCOMPARE(waiting[0][0].toBool(), true);
        QCOMPARE(writer->pendingCount(), 4);
        QVERIFY(t.reviews().isEmpty());

        lock.release();
        QTRY_COMPARE(done.count(), 4);
        for (const QList<QVariant> &d : done)
            QVERIFY2(d[1].toBool(), qPrintable(d[2].toString()));
        QCOMPARE(done.last()[0].toULongLong(), runTicket);
        QCOMPARE(t.reviews(), (QStringList{QStringLiteral("学生|3"), QStringLiteral("先生|1"), QStringLiteral("医者|3")}));
        QCOMPARE(t.runs(), 1);
        QCOMPARE(queryValue(t.tree().historyDatabase(), QStringLiteral("SELECT count(*) FROM answers")).toInt(), 3);
        QTRY_COMPARE(waiting.count(), 2);
    }

    // An end under the lock keeps the reviews, the run and the answers in the journal, which names no
    // path of the tree; a start while the lock still holds keeps it; the next one stores everything.
    void historyWritesOutliveAnEnd()
    {
        QueueTree t;
        QVERIFY(t.ok);
        const QString history = t.tree().historyDatabase();
        const QString practice = t.tree().practiceDatabase();
        const qint64 row = queryValue(practice, QStringLiteral("SELECT min(rowid) FROM lianxi")).toLongLong();
        WriteLock historyLock, practiceLock;
        QString error;
        QVERIFY2(historyLock.start(history, &error), qPrintable(error));
        QVERIFY2(practiceLock.start(practice, &error), qPrintable(error));
        {
            auto writer = t.writer();
            QVERIFY(writer->enqueue({QFileInfo(practice).absoluteFilePath(), QStringLiteral("lianxi"), row, {},
                                     {{QStringLiteral("nin"), QStringLiteral("あ")}, {QStringLiteral("shuru"), QStringLiteral("正确")}}}));
            QVERIFY(writer->enqueueHistory(reviewWrite(review(QStringLiteral("学生"), Rating::Good))));
            QVERIFY(writer->enqueueHistory(runWrite(run(1, 0))));
            bool ended = false;
            QString problem = QStringLiteral("not called");
            writer->finish(200, [&](const QString &said) {
                ended = true;
                problem = said;
            });
            QTRY_VERIFY(ended);
            QCOMPARE(problem, QString());
        }
        const QByteArray journal = readAll(t.tree().answerJournal());
        QCOMPARE(journal.count('\n'), 4); // its first line, then one a write
        QVERIFY2(!journal.contains(QDir(t.dir.path()).dirName().toUtf8()) && !journal.contains("lianxi.mdb"),
                 journal.constData());

        {
            auto stillLocked = t.writer();
            QVERIFY2(stillLocked->resumeJournal(&error), qPrintable(error));
            QCOMPARE(stillLocked->pendingCount(), 3);
        }
        QCOMPARE(readAll(t.tree().answerJournal()), journal);

        historyLock.release();
        practiceLock.release();
        auto next = t.writer();
        QVERIFY2(next->resumeJournal(&error), qPrintable(error));
        QTRY_COMPARE(next->pendingCount(), 0);
        QTRY_VERIFY(!QFile::exists(t.tree().answerJournal()));
        QCOMPARE(t.reviews(), QStringList{QStringLiteral("学生|3")});
        QCOMPARE(t.runs(), 1);
        QCOMPARE(storedAnswers(practice, QStringLiteral("lianxi"), queryValue(practice, QStringLiteral("SELECT id FROM lianxi WHERE rowid = ?"), {row}).toString(),
                               queryValue(practice, QStringLiteral("SELECT idd FROM lianxi WHERE rowid = ?"), {row}).toString()),
                 QStringList{QStringLiteral("あ|正确")});
    }

    // A journal applied twice (a program killed while applying it, or both programs starting at once)
    // stores its reviews and runs once.
    void journalAppliedTwiceStoresOnce()
    {
        QueueTree t;
        QVERIFY(t.ok);
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(t.tree().historyDatabase(), &error), qPrintable(error));
        {
            auto writer = t.writer();
            QVERIFY(writer->enqueueHistory(reviewWrite(review(QStringLiteral("学生"), Rating::Good))));
            QVERIFY(writer->enqueueHistory(runWrite(run(1, 1))));
            bool ended = false;
            writer->finish(100, [&](const QString &) { ended = true; });
            QTRY_VERIFY(ended);
        }
        lock.release();
        const QByteArray journal = readAll(t.tree().answerJournal());
        QVERIFY(journal.contains("\"once\""));
        for (int time = 0; time < 2; ++time) {
            QFile f(t.tree().answerJournal());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(journal) == journal.size());
            f.close();
            auto writer = t.writer();
            QVERIFY2(writer->resumeJournal(&error), qPrintable(error));
            QTRY_COMPARE(writer->pendingCount(), 0);
            QTRY_VERIFY(!QFile::exists(t.tree().answerJournal()));
        }
        QCOMPARE(t.reviews(), QStringList{QStringLiteral("学生|3")});
        QCOMPARE(t.runs(), 1);
    }

    // A journal of many writes is read in parts: never more than a part in memory, all of it stored
    // in order (the last write to a row wins), and an end midway keeps exactly what was not stored.
    void longJournalIsAppliedInParts()
    {
        QueueTree t;
        QVERIFY(t.ok);
        const QString practice = t.tree().practiceDatabase();
        const qint64 row = queryValue(practice, QStringLiteral("SELECT min(rowid) FROM lianxi")).toLongLong();
        const int count = 3 * AnswerWriter::JournalBatch + 7;
        QByteArray content = "{\"journal\":\"wordfern-writes\",\"version\":2}\n";
        for (int i = 0; i < count; ++i)
            content += QStringLiteral("{\"write\":\"answer\",\"db\":\"practice\",\"table\":\"lianxi\",\"rowid\":%1,"
                                      "\"values\":[[\"nin\",\"%2\"]]}\n").arg(row).arg(i).toUtf8();
        content += "{\"write\":\"review\",\"data\":{\"course\":\"dext1\",\"word\":\"学生\",\"at\":1766100000,\"rating\":3}}\n";
        QFile journal(t.tree().answerJournal());
        QVERIFY(journal.open(QIODevice::WriteOnly) && journal.write(content) == content.size());
        journal.close();

        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(practice, &error), qPrintable(error));
        {
            auto held = t.writer();
            QVERIFY2(held->resumeJournal(&error), qPrintable(error));
            QCOMPARE(held->pending().size(), AnswerWriter::JournalBatch);
            QCOMPARE(held->pendingCount(), count + 1);
        }
        // Kept as it was: the same writes in the same order.
        QCOMPARE(readAll(t.tree().answerJournal()), content);

        lock.release();
        auto writer = t.writer();
        QVERIFY2(writer->resumeJournal(&error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(writer->pendingCount(), 0, 120000);
        QTRY_VERIFY(!QFile::exists(t.tree().answerJournal()));
        QCOMPARE(queryValue(practice, QStringLiteral("SELECT nin FROM lianxi WHERE rowid = ?"), {row}).toString(),
                 QString::number(count - 1));
        QCOMPARE(t.reviews(), QStringList{QStringLiteral("学生|3")});
    }

    // A full disk (here a file size limit): the answers and the review stay queued and are said
    // once; at the end they go to the journal when it fits, else the end says exactly what is lost.
    void fullDiskKeepsTheWritesQueued_data()
    {
        QTest::addColumn<int>("limit"); // bytes any file may grow to while the writes are tried
        QTest::addColumn<bool>("journalled");
        QTest::newRow("room for the journal") << 4096 << true;
        QTest::newRow("no room at all") << 1 << false;
    }

    void fullDiskKeepsTheWritesQueued()
    {
        QFETCH(int, limit);
        QFETCH(bool, journalled);
        QueueTree t;
        QVERIFY(t.ok);
        const QString practice = t.tree().practiceDatabase();
        const qint64 row = queryValue(practice, QStringLiteral("SELECT min(rowid) FROM lianxi")).toLongLong();
        const QString before = queryValue(practice, QStringLiteral("SELECT nin FROM lianxi WHERE rowid = ?"), {row}).toString();
        auto writer = t.writer();
        QSignalSpy failed(writer.get(), &AnswerWriter::problem);
        QSignalSpy done(writer.get(), &AnswerWriter::historyWriteDone);

        struct rlimit saved = {};
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit small = {rlim_t(limit), saved.rlim_max};
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        QVERIFY(writer->enqueue({QFileInfo(practice).absoluteFilePath(), QStringLiteral("lianxi"), row, {},
                                 {{QStringLiteral("nin"), QStringLiteral("あ")}}}));
        QVERIFY(writer->enqueue({QFileInfo(practice).absoluteFilePath(), QStringLiteral("lianxi"), row + 1, {},
                                 {{QStringLiteral("nin"), QStringLiteral("い")}}}));
        QVERIFY(writer->enqueueHistory(reviewWrite(review(QStringLiteral("学生"), Rating::Good))));
        QTRY_VERIFY(!writer->noRoomReason().isEmpty());
        QTest::qWait(2500); // a try again after a while meets the same
        QCOMPARE(writer->pendingCount(), 3);
        QCOMPARE(failed.count(), 1);
        QVERIFY2(failed[0][0].toString().contains(QStringLiteral("答案留在队列中")), qPrintable(failed[0][0].toString()));
        QCOMPARE(done.count(), 0);
        bool ended = false;
        QString problem = QStringLiteral("not called");
        writer->finish(100, [&](const QString &said) {
            ended = true;
            problem = said;
        });
        QTRY_VERIFY(ended);
        setrlimit(RLIMIT_FSIZE, &saved);
        // What could not be kept is still there to be saved elsewhere, each write a line.
        const QStringList lines = QString::fromUtf8(writesAsCsv(writer->pendingItems()).mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^答案,.*lianxi.mdb:lianxi,记录 %1,,nin=あ$").arg(row))).size(),
                 journalled ? 0 : 1);
        QCOMPARE(lines.filter(QStringLiteral("复习,dext1,学生,2025-12-18 23:20:00,评分 3")).size(), journalled ? 0 : 1);
        writer.reset();

        QCOMPARE(queryValue(practice, QStringLiteral("SELECT nin FROM lianxi WHERE rowid = ?"), {row}).toString(), before);
        QCOMPARE(QFile::exists(t.tree().answerJournal()), journalled);
        if (!journalled) {
            QVERIFY2(problem.contains(QStringLiteral("2 个答案、1 次复习或成绩没有保存")), qPrintable(problem));
            return;
        }
        QCOMPARE(problem, QString());
        auto next = t.writer();
        QString error;
        QVERIFY2(next->resumeJournal(&error), qPrintable(error));
        QTRY_COMPARE(next->pendingCount(), 0);
        QCOMPARE(queryValue(practice, QStringLiteral("SELECT nin FROM lianxi WHERE rowid = ?"), {row}).toString(),
                 QStringLiteral("あ"));
        QCOMPARE(t.reviews(), QStringList{QStringLiteral("学生|3")});
    }
};

QTEST_GUILESS_MAIN(TestWriteQueue)
#include "tst_writequeue.moc"
