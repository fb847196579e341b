// The history of handed-in runs: storing a run with its answers in one transaction, the runs and
// the most missed questions of a course, the CSV table, and reading a handed-in set back.
#include "core/history/history.h"
#include "core/history/shadowingattempts.h"
#include "core/history/historyreading.h"
#include "support/sqlfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace wf;
using namespace wf::testing;

namespace {

// A run on `day` (days after 2026-11-01, at hour:00 UTC) whose answers are "word=verdict".
HistoryRun makeRun(const QString &course, int day, int hour, HistoryRun::Kind kind, int direction, const QStringList &answers)
{
    HistoryRun r;
    r.finished = QDateTime(QDate(2026, 11, 1).addDays(day), QTime(hour, 0), Qt::UTC);
    r.courseKey = course;
    r.courseName = QStringLiteral("课程 ") + course;
    r.kind = kind;
    if (direction >= 0)
        r.direction = Direction(direction);
    for (const QString &a : answers) {
        const QString word = a.section(QLatin1Char('='), 0, 0), verdict = a.section(QLatin1Char('='), 1);
        r.answers.append({word, word + QStringLiteral("の答え"), verdict == QStringLiteral("正确") ? word : QStringLiteral("x"),
                          verdict, QStringLiteral("dext1"), QStringLiteral("1"), QStringLiteral("2")});
        r.questions++;
        r.right += verdict == QStringLiteral("正确");
        r.wrong += verdict == QStringLiteral("错误");
    }
    r.unanswered = r.questions - r.right - r.wrong;
    r.score = scoreValue(r.right, r.wrong);
    return r;
}

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The faults a history file may have when a run is handed in.
enum class Fault { NotADatabase, CorruptPage, NotADatabaseAgainToday, Locked, Folder };

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // Runs come back per course, newest first, with every count; the file is made on first use.
    void appendAndReadPerCourse()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data/history.sqlite"));
        HistoryStore store(file);
        QList<HistoryRun> written{makeRun("dext1", 0, 9, HistoryRun::Kind::Choice, 0, {"a=正确", "b=错误", "c=?"}),
                                  makeRun("dext2", 1, 9, HistoryRun::Kind::Dictation, -1, {"a=正确"}),
                                  makeRun("dext1", 2, 9, HistoryRun::Kind::Game, 2, {"a=正确", "b=正确"})};
        for (HistoryRun &r : written) {
            QString error;
            QVERIFY2(store.append(&r, &error), qPrintable(error));
            QVERIFY(r.id > 0);
        }
        QVERIFY(QFile::exists(file));
        QCOMPARE(queryValue(file, "PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        QCOMPARE(queryValue(file, "SELECT count(*) FROM answers").toInt(), 6);

        QString error;
        const QList<HistoryRun> runs = store.runs(QStringLiteral("dext1"), 0, &error).value();
        QVERIFY(error.isEmpty());
        QCOMPARE(runs.size(), 2);
        const HistoryRun &game = runs[0], &choice = runs[1];
        QCOMPARE(game.kind, HistoryRun::Kind::Game);
        QCOMPARE(game.kindTitle(), QStringLiteral("无敌枪手·音选中"));
        QCOMPARE(game.finished, written[2].finished);
        QCOMPARE(choice.kindTitle(), QStringLiteral("看词义选单词"));
        QCOMPARE(choice.courseName, QStringLiteral("课程 dext1"));
        QCOMPARE((QList<int>{choice.questions, choice.right, choice.wrong, choice.unanswered, choice.score}),
                 (QList<int>{3, 1, 1, 1, 50}));
        QVERIFY(choice.answers.isEmpty()); // summaries only
        QCOMPARE(store.runs(QStringLiteral("dext1"), 1, &error).value().size(), 1);
        const QList<HistoryRun> dictation = store.runs(QStringLiteral("dext2"), 0, &error).value();
        QCOMPARE(dictation.size(), 1);
        QCOMPARE(dictation[0].kindTitle(), QStringLiteral("听写单词"));
        QVERIFY(!dictation[0].direction.has_value());
        QVERIFY(store.runs(QStringLiteral("nothing"), 0, &error).value().isEmpty());
    }

    // Missed most often first; on a tie the one missed last; answers right or not given, and other
    // courses, do not count; at most the limit.
    void mostMissedRanking()
    {
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
        QList<HistoryRun> runs{makeRun("dext1", 0, 8, HistoryRun::Kind::Choice, 0, {"猫=错误", "犬=错误", "鳥=正确", "魚=?"}),
                               makeRun("dext1", 1, 8, HistoryRun::Kind::Choice, 0, {"猫=错误", "鳥=错误", "魚=?"}),
                               makeRun("dext1", 2, 8, HistoryRun::Kind::Choice, 0, {"猫=错误", "犬=正确", "鳥=错误"}),
                               makeRun("dext1", 3, 8, HistoryRun::Kind::Choice, 0, {"犬=错误"}),
                               makeRun("dext2", 3, 9, HistoryRun::Kind::Choice, 0, {"魚=错误", "魚=错误", "魚=错误", "魚=错误"})};
        QString error;
        for (HistoryRun &r : runs)
            QVERIFY2(store.append(&r, &error), qPrintable(error));
        const QList<MissedWord> missed = store.mostMissed(QStringLiteral("dext1"), 20, &error).value();
        QVERIFY(error.isEmpty());
        QStringList order;
        for (const MissedWord &m : missed) // 看词义选单词: the prompt is the meaning
            order << QStringLiteral("%1:%2").arg(m.meaning).arg(m.count);
        QCOMPARE(order, (QStringList{"猫:3", "犬:2", "鳥:2"})); // 犬 was missed last on day 3
        QCOMPARE(missed[0].word, QStringLiteral("猫の答え"));
        QCOMPARE(missed[0].sound, QStringLiteral("dext1"));
        QCOMPARE(store.mostMissed(QStringLiteral("dext1"), 2, &error).value().size(), 2);
    }

    // The history window's reading, on a worker with a connection that only reads: the runs and
    // the ranking the store gives; a history not made yet is not made by reading it; a file whose
    // answers are gone says so and is left as it is (the table is not made again); of courses asked
    // for one after another while one is read, only the last is reported.
    void readingOnAWorkerChangesNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        HistoryReading reading(file);
        QSignalSpy read(&reading, &HistoryReading::read);
        reading.start(QStringLiteral("dext1"), 20);
        QVERIFY(read.wait(10000));
        const CourseHistory none = read.takeFirst().at(0).value<CourseHistory>();
        QVERIFY(none.runs.isEmpty() && none.missed.isEmpty() && none.problem.isEmpty());
        QVERIFY(!QFileInfo::exists(file));

        {
            HistoryStore store(file);
            QList<HistoryRun> runs{makeRun("dext1", 0, 8, HistoryRun::Kind::Choice, 0, {"猫=错误", "犬=错误", "鳥=正确"}),
                                   makeRun("dext1", 1, 8, HistoryRun::Kind::Game, 1, {"猫=错误", "鳥=正确"}),
                                   makeRun("dext2", 1, 9, HistoryRun::Kind::Dictation, -1, {"魚=错误"})};
            QString error;
            for (HistoryRun &r : runs)
                QVERIFY2(store.append(&r, &error), qPrintable(error));
            reading.start(QStringLiteral("dext2"), 20);
            reading.start(QStringLiteral("nothing"), 20);
            reading.start(QStringLiteral("dext1"), 20);
            QVERIFY(read.wait(10000));
            QTest::qWait(100); // nothing else comes
            QCOMPARE(read.size(), 1);
            const CourseHistory dext1 = read.takeFirst().at(0).value<CourseHistory>();
            QCOMPARE(dext1.courseKey, QStringLiteral("dext1"));
            QVERIFY2(dext1.problem.isEmpty(), qPrintable(dext1.problem));
            const QList<HistoryRun> stored = store.runs(QStringLiteral("dext1"), 0, &error).value();
            QCOMPARE(dext1.runs.size(), stored.size());
            for (int i = 0; i < stored.size(); ++i)
                QCOMPARE((QList<qint64>{dext1.runs[i].id, dext1.runs[i].score}), (QList<qint64>{stored[i].id, stored[i].score}));
            auto ranking = [](const QList<MissedWord> &words) {
                QStringList out;
                for (const MissedWord &m : words)
                    out << QStringLiteral("%1:%2:%3").arg(m.word, m.meaning).arg(m.count);
                return out;
            };
            QCOMPARE(dext1.missed.size(), 3);
            QCOMPARE(ranking(dext1.missed), ranking(store.mostMissed(QStringLiteral("dext1"), 20, &error).value()));
        }
        QVERIFY(execSql(file, {QStringLiteral("DROP TABLE answers")}));
        reading.start(QStringLiteral("dext1"), 20);
        QVERIFY(read.wait(10000));
        const CourseHistory gone = read.takeFirst().at(0).value<CourseHistory>();
        QVERIFY2(gone.problem.contains(QStringLiteral("answers")), qPrintable(gone.problem));
        QVERIFY(gone.missed.isEmpty());
        QCOMPARE(gone.runs.size(), 2); // the runs are still there to show
        QCOMPARE(queryValue(file, "SELECT count(*) FROM sqlite_master WHERE name = 'answers'").toInt(), 0);
    }

    // A word is counted once per miss whichever exercise asked it: the prompt of a listening
    // question is one sentence for all, the meaning-to-word direction and the dictation show the
    // meaning and expect the word, the word-to-meaning direction the other way round.
    void mostMissedGroupsByTheWordAsked()
    {
        struct Miss { HistoryRun::Kind kind; int direction; QString prompt, rightAnswer; };
        const QString listen = QStringLiteral("请听录音，选择听到的单词");
        const QList<Miss> misses{
            {HistoryRun::Kind::Choice, 0, "学生", "がくせい"},
            {HistoryRun::Kind::Choice, 1, "がくせい", "学生"},
            {HistoryRun::Kind::Choice, 2, listen, "がくせい"},
            {HistoryRun::Kind::Game, 2, listen, "せんせい"},
            {HistoryRun::Kind::Game, 1, "がくせい", "学生"},
            {HistoryRun::Kind::Dictation, -1, "学生", "がくせい"},
            {HistoryRun::Kind::Choice, 2, listen, "いしゃ"},
            {HistoryRun::Kind::Dictation, -1, "老师", "せんせい"},
        };
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
        QString error;
        for (int i = 0; i < misses.size(); ++i) {
            HistoryRun r = makeRun("dext1", i, 8, misses[i].kind, misses[i].direction, {"x=错误", "y=正确"});
            r.answers[0].prompt = misses[i].prompt;
            r.answers[0].rightAnswer = misses[i].rightAnswer;
            r.answers[0].start = QString::number(i);
            QVERIFY2(store.append(&r, &error), qPrintable(error));
        }
        const QList<MissedWord> missed = store.mostMissed(QStringLiteral("dext1"), 20, &error).value();
        QStringList shown;
        for (const MissedWord &m : missed)
            shown << QStringLiteral("%1|%2|%3|%4").arg(m.word, m.meaning).arg(m.count).arg(m.start);
        QCOMPARE(shown, (QStringList{"がくせい|学生|5|5", "せんせい|老师|2|7", "いしゃ||1|6"}));
    }

    // The ranking reads a tally of every word's misses that the file keeps itself: it holds the
    // misses however they came in, by this program, by another program writing the tables
    // directly, or before the file had a tally (made once when such a file is opened).
    void missesAreTalliedHoweverTheyCameIn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("handed in here") << "store";
        QTest::newRow("written by another program") << "sql";
        QTest::newRow("kept before the tally") << "older";
    }
    void missesAreTalliedHoweverTheyCameIn()
    {
        QFETCH(QString, way);
        const QList<QStringList> days{{"猫=错误", "犬=错误", "鳥=正确"}, {"猫=错误", "鳥=错误"}, {"猫=错误", "犬=正确", "鳥=错误"},
                                      {"犬=错误", "魚=?"}};
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.sqlite"));
        QString error;
        {
            HistoryStore store(way == QLatin1String("sql") ? elsewhere : file);
            for (int day = 0; day < days.size(); ++day) {
                HistoryRun r = makeRun("dext1", day, 8, HistoryRun::Kind::Choice, 0, days[day]);
                r.answers[0].start = QString::number(day);
                QVERIFY2(store.append(&r, &error), qPrintable(error));
            }
        }
        if (way == QLatin1String("sql")) {
            {
                HistoryStore store(file); // the file with its tally, and a run of another course
                HistoryRun other = makeRun("dext2", 0, 9, HistoryRun::Kind::Choice, 0, {"猫=错误"});
                QVERIFY2(store.append(&other, &error), qPrintable(error));
            }
            QVERIFY2(execSql(file, {QStringLiteral("ATTACH '%1' AS other").arg(elsewhere),
                                    QStringLiteral("INSERT INTO runs SELECT id + 100, finished, course_key, course_name, kind, "
                                                   "direction, questions, right_count, wrong_count, unanswered, score FROM other.runs"),
                                    QStringLiteral("INSERT INTO answers SELECT run_id + 100, position, prompt, right_answer, given, "
                                                   "verdict, sound, clip_start, clip_end FROM other.answers")},
                             {}, &error),
                     qPrintable(error));
        } else if (way == QLatin1String("older")) {
            QVERIFY2(execSql(file, {QStringLiteral("DROP TRIGGER missed_words_tally"), QStringLiteral("DROP TABLE missed_words")}, {},
                             &error),
                     qPrintable(error));
        }
        HistoryStore store(file);
        const QList<MissedWord> missed = store.mostMissed(QStringLiteral("dext1"), 20, &error).value();
        QStringList shown;
        for (const MissedWord &m : missed)
            shown << QStringLiteral("%1|%2|%3|%4|%5").arg(m.word, m.meaning).arg(m.count).arg(m.sound, m.start);
        QCOMPARE(shown, (QStringList{"猫の答え|猫|3|dext1|2", "犬の答え|犬|2|dext1|3", "鳥の答え|鳥|2|dext1|1"}));
        // And it goes on counting what comes after.
        HistoryRun later = makeRun("dext1", 9, 8, HistoryRun::Kind::Choice, 0, {"鳥=错误", "鳥=错误"});
        QVERIFY2(store.append(&later, &error), qPrintable(error));
        QCOMPARE(store.mostMissed(QStringLiteral("dext1"), 1, &error).value().value(0).count, 4);
    }

    // A hand-in with no answer given is no run: it is not stored, and one an earlier version kept
    // is not read back for the table or the plot.
    void handInWithoutAnswersIsNoRun()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        HistoryStore store(file);
        QString error;
        HistoryRun empty = makeRun("dext1", 0, 8, HistoryRun::Kind::Game, 0, {"猫=?", "犬=?"});
        QVERIFY2(store.append(&empty, &error), qPrintable(error));
        QCOMPARE(empty.id, 0);
        QVERIFY(!QFileInfo::exists(file));

        HistoryRun answered = makeRun("dext1", 1, 8, HistoryRun::Kind::Game, 0, {"猫=错误", "犬=?"});
        QVERIFY2(store.append(&answered, &error), qPrintable(error));
        QVERIFY(answered.id > 0);
        QVERIFY2(execSql(file, {QStringLiteral("INSERT INTO runs (finished, course_key, kind, questions, right_count, "
                                               "wrong_count, unanswered, score) VALUES ('2026-11-03T08:00:00Z', 'dext1', "
                                               "'choice', 24, 0, 0, 24, 0)")},
                         {}, &error),
                 qPrintable(error));
        const QList<HistoryRun> runs = store.runs(QStringLiteral("dext1"), 0, &error).value();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].id, answered.id);
    }

    // A write that fails half way leaves nothing of the run; a history that cannot be made says why.
    void failedWritesLeaveNoPartialRun()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        HistoryStore store(file);
        HistoryRun first = makeRun("dext1", 0, 8, HistoryRun::Kind::Choice, 1, {"a=正确"});
        QString error;
        QVERIFY(store.append(&first, &error));
        QVERIFY(execSql(file, {QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON answers WHEN NEW.position = 3 "
                                              "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")}));
        HistoryRun second = makeRun("dext1", 1, 8, HistoryRun::Kind::Choice, 1, {"a=正确", "b=错误", "c=错误", "d=正确"});
        QVERIFY(!store.append(&second, &error));
        QVERIFY2(error.contains(QStringLiteral("disk is full")), qPrintable(error));
        QCOMPARE(second.id, 0);
        QCOMPARE(queryValue(file, "SELECT count(*) FROM runs").toInt(), 1);
        QCOMPARE(queryValue(file, "SELECT count(*) FROM answers").toInt(), 1);

        QFile blocker(dir.filePath(QStringLiteral("data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        HistoryStore nowhere(dir.filePath(QStringLiteral("data/history.sqlite")));
        error.clear();
        QVERIFY(!nowhere.append(&first, &error));
        QVERIFY2(error.contains(QStringLiteral("history.sqlite")), qPrintable(error));
    }

    // A history SQLite finds damaged is moved aside, renamed with the date and never over an earlier
    // one, and a new history takes the run; a locked history or a folder in its place is no damage
    // and stays as it is.
    void damagedHistoryIsSetAside_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("asideName"); // empty: nothing may be moved
        const QString today = QStringLiteral("history.sqlite.damaged-") + QDate::currentDate().toString(Qt::ISODate);
        QTest::newRow("first 8 KiB random") << Fault::NotADatabase << today;
        QTest::newRow("a table's page overwritten") << Fault::CorruptPage << today;
        QTest::newRow("damaged twice a day") << Fault::NotADatabaseAgainToday << today + QStringLiteral("-2");
        QTest::newRow("locked by another writer") << Fault::Locked << QString();
        QTest::newRow("a folder in its place") << Fault::Folder << QString();
    }

    void damagedHistoryIsSetAside()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, asideName);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        const QString earlier = dir.filePath(QStringLiteral("history.sqlite.damaged-") + QDate::currentDate().toString(Qt::ISODate));
        QString error;
        if (fault == Fault::Folder) {
            QVERIFY(QDir().mkpath(file));
        } else {
            HistoryStore before(file);
            for (int day = 0; day < 3; ++day) {
                HistoryRun r = makeRun("dext1", day, 8, HistoryRun::Kind::Choice, 0, {"a=正确", "b=错误"});
                QVERIFY2(before.append(&r, &error), qPrintable(error));
            }
        }
        if (fault == Fault::NotADatabase || fault == Fault::NotADatabaseAgainToday)
            QVERIFY(scrambleBytes(file, 0, 8192));
        if (fault == Fault::CorruptPage) {
            QFile f(file); // the root page of the run table, no page of any kind
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(4096) && f.write(QByteArray(4096, '\xff')) == 4096);
        }
        if (fault == Fault::NotADatabaseAgainToday) {
            QFile older(earlier);
            QVERIFY(older.open(QIODevice::WriteOnly) && older.write("earlier") == 7);
        }
        QSqlDatabase locker;
        if (fault == Fault::Locked) {
            locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
            locker.setDatabaseName(file);
            QVERIFY(locker.open());
            QVERIFY(QSqlQuery(locker).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        const QByteArray damaged = bytesOf(file);

        QString asideAs;
        error.clear();
        {
            HistoryStore store(file);
            HistoryRun run = makeRun("dext1", 9, 8, HistoryRun::Kind::Dictation, -1, {"c=正确", "d=?"});
            const bool stored = store.append(&run, &error, &asideAs);
            if (asideName.isEmpty()) {
                QVERIFY(!stored);
                QVERIFY2(error.contains(QStringLiteral("history.sqlite")), qPrintable(error));
                QCOMPARE(asideAs, QString());
            } else {
                QVERIFY2(stored, qPrintable(error));
                QCOMPARE(asideAs, dir.filePath(asideName));
                QCOMPARE(store.runs(QStringLiteral("dext1"), 0, &error).value().size(), 1); // a new history
            }
        }
        if (fault == Fault::Locked) {
            locker.close();
            locker = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        }
        if (asideName.isEmpty()) {
            QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*damaged*")}, QDir::AllEntries), QStringList());
            QCOMPARE(bytesOf(file), damaged);
            return;
        }
        QCOMPARE(bytesOf(asideAs), damaged); // kept as it was
        QCOMPARE(queryValue(file, "SELECT count(*) FROM answers").toInt(), 2);
        if (fault == Fault::NotADatabaseAgainToday)
            QCOMPARE(bytesOf(earlier), QByteArray("earlier"));
    }

    // One page of the run table damaged (its last leaf, which the next run is written into): the
    // history is moved aside and every run, answer and review SQLite can still read is carried into
    // the new file before the new run, with the count of what could not be read.
    void readableRowsAreCarriedOver()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        QString error;
        const int runs = 120;
        {
            HistoryStore before(file);
            for (int n = 0; n < runs; ++n) {
                HistoryRun r = makeRun(QStringLiteral("dext1"), n, 8, HistoryRun::Kind::Choice, 0, {"a=正确", "b=错误"});
                r.courseName = QStringLiteral("课").repeated(100 + n); // a few runs a page
                QVERIFY2(before.append(&r, &error), qPrintable(error));
            }
        }
        QVERIFY(writeReviews(file, {{"dext1", "学生", 1766100000, 3}, {"dext1", "先生", 1766100060, 1}}));
        {
            ShadowingAttempts shadowing(file);
            for (const ShadowingAttempt &a : {ShadowingAttempt{"dext1", "学生", 1766100100, 74, "1766100100-a.wav"},
                                              ShadowingAttempt{"dext1", "先生", 1766100200, std::nullopt, "1766100200-b.wav"}})
                QVERIFY2(shadowing.append(a, &error), qPrintable(error));
        }
        QCOMPARE(queryValue(file, "PRAGMA wal_checkpoint(TRUNCATE)").toInt(), 0);
        // The run table's root points at its leaves; the right-most one is damaged.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const qint64 pageSize = 4096;
        QVERIFY(f.seek((rootPage(file, QStringLiteral("runs")) - 1) * pageSize));
        const QByteArray root = f.read(12);
        QCOMPARE(quint8(root[0]), quint8(0x05)); // an interior page
        const int last = int(qFromBigEndian<quint32>(root.constData() + 8));
        QVERIFY(f.seek((last - 1) * pageSize));
        const QByteArray leaf = f.read(8);
        QCOMPARE(quint8(leaf[0]), quint8(0x0d)); // a leaf
        const int onThePage = qFromBigEndian<quint16>(leaf.constData() + 3);
        QVERIFY(onThePage > 0 && onThePage < runs);
        f.close();
        QVERIFY(overwritePage(file, last));

        HistoryStore store(file);
        HistoryRun run = makeRun(QStringLiteral("dext1"), 200, 8, HistoryRun::Kind::Dictation, -1, {"c=正确", "d=?"});
        QString asideAs;
        QVERIFY2(store.append(&run, &error, &asideAs), qPrintable(error));
        QVERIFY(!asideAs.isEmpty());
        const int carried = runs - onThePage;
        QCOMPARE(queryValue(file, "SELECT count(*) FROM runs").toInt(), carried + 1);
        QCOMPARE(queryValue(file, "SELECT count(*) FROM answers").toInt(), 2 * carried + 2);
        QCOMPARE(queryValue(file, "SELECT count(*) FROM answers a LEFT JOIN runs r ON r.id = a.run_id WHERE r.id IS NULL").toInt(), 0);
        // The reviews of the earlier answers (taken in when the file was made) and the two written later.
        QCOMPARE(queryValue(file, "SELECT count(*) FROM reviews").toInt(), queryValue(asideAs, "SELECT count(*) FROM reviews").toInt());
        QCOMPARE(queryColumn(file, "SELECT word FROM reviews ORDER BY rowid DESC LIMIT 2"), (QStringList{"先生", "学生"}));
        QCOMPARE(queryValue(file, "SELECT max(id) FROM runs").toLongLong(), run.id);
        // The shadowing attempts, figures and recordings' names as they were.
        QCOMPARE(queryColumn(file, "SELECT word || ' ' || ifnull(figure, '-') || ' ' || recording FROM shadowing_attempts ORDER BY attempted_at"),
                 (QStringList{"学生 74 1766100100-a.wav", "先生 - 1766100200-b.wav"}));
        const QString note = store.file().carriedNote();
        QVERIFY2(note.contains(QStringLiteral("可读的 %1 次成绩").arg(carried))
                     && note.contains(QStringLiteral("约 %1 次成绩").arg(onThePage)),
                 qPrintable(note));
        QCOMPARE(store.runs(QStringLiteral("dext1"), 0, &error).value().size(), carried + 1);
    }

    // The run table for spreadsheet programs: byte order mark, header, one line per run, quoting.
    void csvTable()
    {
        HistoryRun r = makeRun("dext1", 0, 8, HistoryRun::Kind::Choice, 0, {"a=正确", "b=错误"});
        r.courseName = QStringLiteral("第1课, \"会话\"");
        const QByteArray csv = runsAsCsv({r});
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3); // header, run, and the empty text after the last line end
        QCOMPARE(lines[0], QStringLiteral("时间(UTC),课程,课程代号,练习,题目总数,正确,错误,未做,得分"));
        QCOMPARE(lines[1], QStringLiteral("2026-11-01 08:00:00,\"第1课, \"\"会话\"\"\",dext1,看词义选单词,2,1,1,0,50"));

        // One run with its answers: its line of the run table, then its answers.
        r.answers[1].given = QStringLiteral("\"x\", y");
        const QByteArray one = runAsCsv(r);
        QVERIFY(one.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(one.mid(3)).split(QStringLiteral("\r\n")),
                 (QStringList{lines[0], lines[1], QString(), QStringLiteral("题目,正确答案,您的答案,结果"),
                              QStringLiteral("a,aの答え,a,正确"),
                              QStringLiteral("b,bの答え,\"\"\"x\"\", y\",错误"), QString()}));
    }

    // A handed-in set is read back through a data source of its own, answers and clips included.
    void captureReadsTheSet()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lianxi.mdb"));
        QVERIFY(execSql(file, {QStringLiteral("CREATE TABLE lianxi (id TEXT, idd TEXT, timu TEXT, daan TEXT, nin TEXT, shuru TEXT, "
                                              "sound TEXT, start TEXT, \"end\" TEXT)"),
                               QStringLiteral("INSERT INTO lianxi VALUES ('s', '1', '猫', 'ねこ', 'ねこ', '正确', 'l1', '1', '2'), "
                                              "('s', '2', '犬', 'いぬ', 'ねこ', '错误', 'l1', '3', '4'), "
                                              "('s', '3', '鳥', 'とり', '您未做此题', '?', 'l1', '5', '6'), "
                                              "('other', '1', 'x', 'x', 'x', '正确', '', '', '')")}));
        HistoryRun run;
        QString error;
        QVERIFY2(captureRun({ExerciseKind::Choice, Direction::MeaningToWord, file, QStringLiteral("lianxi"), QStringLiteral("s"), 3}, 1, 1, &run, &error), qPrintable(error));
        QCOMPARE(run.answers.size(), 3);
        QCOMPARE(run.answers[1].prompt, QStringLiteral("犬"));
        QCOMPARE(run.answers[1].given, QStringLiteral("ねこ"));
        QCOMPARE(run.answers[1].verdict, QStringLiteral("错误"));
        QCOMPARE(run.answers[1].start, QStringLiteral("3"));
        QCOMPARE((QList<int>{run.questions, run.right, run.wrong, run.unanswered, run.score}), (QList<int>{3, 1, 1, 1, 50}));
        QVERIFY(run.finished.isValid());
        QVERIFY(!captureRun({ExerciseKind::Choice, Direction::MeaningToWord, dir.filePath(QStringLiteral("missing.mdb")), QStringLiteral("lianxi"), QStringLiteral("s"), 3},
                            0, 0, &run, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
