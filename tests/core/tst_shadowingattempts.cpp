// Shadowing attempts kept in the history file through the write queue: stored in order under
// another program's lock, kept over an end in the journal and stored once from it, read back per
// word and per course, and refused when their fields are not an attempt's.
#include "core/daily/historywrites.h"
#include "core/db/answerwriter.h"
#include "core/history/shadowingattempts.h"
#include "support/sqlfile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wf;
using namespace wf::testing;

namespace {

ShadowingAttempt attempt(const QString &word, qint64 at, std::optional<int> figure)
{
    return {QStringLiteral("dext1"), word, at, figure, QStringLiteral("20260101-000000000-0123456789ab.wav")};
}

std::unique_ptr<AnswerWriter> writerFor(const DataTree &tree)
{
    auto w = std::make_unique<AnswerWriter>(tree);
    w->setHistoryKinds(historyWriteKinds(tree.historyDatabase()));
    return w;
}

} // namespace

class TestShadowingAttempts : public QObject
{
    Q_OBJECT

private slots:
    void storedInOrderUnderALockAndReadBack()
    {
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        ShadowingAttempts reader(tree.historyDatabase());
        QString error;
        // No history yet, and a history without the table: no attempts, no failure.
        QCOMPARE(reader.words(QStringLiteral("dext1"), &error).value_or(QList<ShadowedWord>{{}}).size(), 0);
        HistoryStore(tree.historyDatabase()).runs(QString(), 1, nullptr);
        QVERIFY(reader.attempts(QStringLiteral("dext1"), QStringLiteral("学生"), &error).has_value());

        auto writer = writerFor(tree);
        QSignalSpy done(writer.get(), &AnswerWriter::historyWriteDone);
        WriteLock lock;
        QVERIFY2(lock.start(tree.historyDatabase(), &error), qPrintable(error));
        const QList<ShadowingAttempt> written = {attempt(QStringLiteral("学生"), 1767225600, 40),
                                                 attempt(QStringLiteral("先生"), 1767225700, std::nullopt),
                                                 attempt(QStringLiteral("学生"), 1767225800, 85)};
        for (const ShadowingAttempt &a : written)
            QVERIFY(writer->enqueueHistory(shadowingWrite(a), &error) != 0);
        QTest::qWait(300);
        QCOMPARE(writer->pendingCount(), 3); // waiting for the lock, nothing lost
        lock.release();
        QTRY_COMPARE(done.count(), 3);
        for (const QList<QVariant> &d : done)
            QVERIFY2(d[1].toBool(), qPrintable(d[2].toString()));

        const auto student = reader.attempts(QStringLiteral("dext1"), QStringLiteral("学生"), &error);
        QVERIFY2(student, qPrintable(error));
        QCOMPARE(*student, (QList<ShadowingAttempt>{written[0], written[2]}));
        const auto words = reader.words(QStringLiteral("dext1"), &error);
        QVERIFY2(words, qPrintable(error));
        QCOMPARE(words->size(), 2);
        QCOMPARE(words->at(0).word, QStringLiteral("学生")); // latest attempted first
        QCOMPARE(words->at(0).attempts, 2);
        QCOMPARE(words->at(0).latest, std::optional<int>(85));
        QCOMPARE(words->at(0).best, std::optional<int>(85));
        QCOMPARE(words->at(1).latest, std::nullopt);
        QCOMPARE(reader.words(QStringLiteral("dext2"), &error)->size(), 0);
    }

    // An end while the history is locked keeps the attempt in the journal; applied twice, it is
    // stored once.
    void keptOverAnEndAndStoredOnce()
    {
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        HistoryStore(tree.historyDatabase()).runs(QString(), 1, nullptr);
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(tree.historyDatabase(), &error), qPrintable(error));
        {
            auto writer = writerFor(tree);
            QVERIFY(writer->enqueueHistory(shadowingWrite(attempt(QStringLiteral("学生"), 1767225600, 70))));
            bool ended = false;
            writer->finish(100, [&](const QString &) { ended = true; });
            QTRY_VERIFY(ended);
        }
        lock.release();
        QFile f(tree.answerJournal());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray journal = f.readAll();
        f.close();
        QVERIFY(journal.contains("\"shadowing\""));
        for (int time = 0; time < 2; ++time) {
            QFile w(tree.answerJournal());
            QVERIFY(w.open(QIODevice::WriteOnly) && w.write(journal) == journal.size());
            w.close();
            auto writer = writerFor(tree);
            QVERIFY2(writer->resumeJournal(&error), qPrintable(error));
            QTRY_COMPARE(writer->pendingCount(), 0);
            QTRY_VERIFY(!QFile::exists(tree.answerJournal()));
        }
        ShadowingAttempts reader(tree.historyDatabase());
        QCOMPARE(reader.attempts(QStringLiteral("dext1"), QStringLiteral("学生"), &error)->size(), 1);
        QVERIFY(writesAsCsv({WriteItem(shadowingWrite(attempt(QStringLiteral("学生"), 1767225600, 70)))})
                    .contains("相似度 70"));
    }

    void fieldsThatAreNoAttempt_data()
    {
        QTest::addColumn<QJsonObject>("json");
        const QJsonObject good = attemptToJson(attempt(QStringLiteral("学生"), 1767225600, 70));
        auto with = [&](const QString &key, const QJsonValue &v) {
            QJsonObject o = good;
            if (v.isUndefined())
                o.remove(key);
            else
                o.insert(key, v);
            return o;
        };
        QTest::newRow("no word") << with(QStringLiteral("word"), QJsonValue::Undefined);
        QTest::newRow("no course") << with(QStringLiteral("course"), QString());
        QTest::newRow("no recording") << with(QStringLiteral("recording"), QJsonValue::Undefined);
        QTest::newRow("figure over 100") << with(QStringLiteral("figure"), 101);
        QTest::newRow("figure a fraction") << with(QStringLiteral("figure"), 50.5);
        QTest::newRow("figure a text") << with(QStringLiteral("figure"), QStringLiteral("50"));
        QTest::newRow("time before 1970") << with(QStringLiteral("at"), -1);
        QTest::newRow("time a text") << with(QStringLiteral("at"), QStringLiteral("now"));
    }
    void fieldsThatAreNoAttempt()
    {
        QFETCH(QJsonObject, json);
        QString why;
        QVERIFY(!attemptFromJson(json, &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(!historyWriteKinds(QString()).check({QStringLiteral("shadowing"), json, {}}, nullptr));
        // Without a figure it is an attempt all the same.
        QJsonObject plain = attemptToJson(attempt(QStringLiteral("学生"), 1, std::nullopt));
        QVERIFY(attemptFromJson(plain, nullptr));
    }
};

QTEST_GUILESS_MAIN(TestShadowingAttempts)
#include "tst_shadowingattempts.moc"
