// The shared command line, through the real wordfern program: --help, --version, a bad option,
// --import on trees with Access files, --make-course, --due on trees with a review log; and the
// message for a data folder that is not a tree.
#include "core/base/datatree.h"
#include "core/db/lessondb.h"
#include "core/import/legacyimport.h"
#include "core/maker/readings.h"
#include "support/demotree.h"
#include "support/sqlfile.h"
#include "support/wavfile.h"
#include "core/review/reviewlog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace wf;
using namespace wf::testing;

namespace {

struct Run
{
    int exitCode = -1;
    QString out, err;
};

Run runWordfern(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WORDFERN_DATA"));
    // None of these needs a display: the command line is read before any window system is opened.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(WF_BIN_DIR "/wordfern"), args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool place(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

QString accessFixture(const QString &name)
{
    return QStringLiteral(WF_FIXTURE_DIR "/access/") + name;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The rows --make-course printed: idd, start, end, jp, fy, cn per line.
QList<QStringList> printedRows(const QString &out)
{
    QList<QStringList> rows;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
    return rows;
}

// Four tones of half a second or so with pauses between them: a recording of four "words".
const std::vector<ToneStretch> kTones = {{0.5, 1.0}, {1.6, 2.2}, {2.8, 3.3}, {4.0, 4.6}};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral(WF_BIN_DIR "/wordfern")), "wordfern is built next to the tests");
    }

    void informationAndBadOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--import" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "wordfern " WF_VERSION "\n" << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "bogus";
        QTest::newRow("stray argument") << QStringList{"extra"} << 2 << "" << "extra";
        QTest::newRow("--at without --due") << QStringList{"--at", "0"} << 2 << "" << "--due";
        QTest::newRow("--at not a time") << QStringList{"--due", "--at", "tomorrow"} << 2 << "" << "--at";
    }

    void informationAndBadOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = runWordfern(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.out.contains(out), qPrintable(r.out));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }

    // --import makes the SQLite copies of a tree's Access files and exits 0; a second run finds
    // them done.
    void importTree()
    {
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        QVERIFY(place(accessFixture(QStringLiteral("nwind.mdb")), tree.wordDatabase()));
        QVERIFY(place(accessFixture(QStringLiteral("DateTestDatabase.mdb")), tree.practiceDatabase()));

        Run r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--import")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        for (const QString &file : {tree.wordDatabase(), tree.practiceDatabase()}) {
            QCOMPARE(detectFormat(file), DbFormat::Access);
            QCOMPARE(detectFormat(importedCopyPath(file)), DbFormat::Sqlite);
            QVERIFY2(r.out.contains(QDir::toNativeSeparators(importedCopyPath(file))), qPrintable(r.out));
        }
        QVERIFY2(r.out.contains(QStringLiteral("100%")), qPrintable(r.out));

        r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--import")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.count(QStringLiteral("already imported")), 2);
    }

    // A file imported with doubts is imported (exit 0) and --import names its doubts, also on a
    // later run that finds the copy made.
    void importWithDoubts()
    {
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        QVERIFY(place(accessFixture(QStringLiteral("nwind.mdb")), tree.wordDatabase()));
        QVERIFY(place(accessFixture(QStringLiteral("DateTestDatabase.mdb")), tree.practiceDatabase()));
        {
            QFile f(tree.wordDatabase());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(932647)); // a city name in Orders gets a control character
            QVERIFY(f.write("\x01", 1) == 1);
        }
        const QString said = QStringLiteral("表 Orders：1 行有无法解读的文字");
        for (int run = 0; run < 2; ++run) {
            const Run r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--import")});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QCOMPARE(r.out.count(said), 1);
            QVERIFY2(r.out.contains(QDir::toNativeSeparators(tree.wordDatabase()) + QStringLiteral(" 已导入")), qPrintable(r.out));
            QCOMPARE(r.out.count(QStringLiteral("已导入，但")), 1); // the practice file has none
        }
    }

    // A garbage or damaged database fails the import with a message naming it and exit status 1,
    // also when it makes the Access reader crash; the good one is still imported.
    void importGarbage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Jet header, then garbage")
            << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(5000, '\x5a');
        QFile f(accessFixture(QStringLiteral("DateTestDatabase.mdb")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray crashing = f.readAll();
        crashing[8247] = '\x20';
        QTest::newRow("damaged catalogue that crashes the reader") << crashing;
    }

    void importGarbage()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        QVERIFY(QDir().mkpath(QFileInfo(tree.wordDatabase()).absolutePath()));
        {
            QFile f(tree.wordDatabase());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QVERIFY(place(accessFixture(QStringLiteral("DateTestDatabase.mdb")), tree.practiceDatabase()));

        const Run r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--import")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("dc.bmp")), qPrintable(r.err));
        QVERIFY(!QFile::exists(importedCopyPath(tree.wordDatabase())));
        QCOMPARE(QDir(QFileInfo(tree.wordDatabase()).absolutePath()).entryList(QDir::Files), QStringList{"dc.bmp"});
        QCOMPARE(detectFormat(importedCopyPath(tree.practiceDatabase())), DbFormat::Sqlite);
    }

    // --data on a folder that is not a data tree: the message names the folder or the missing file.
    void dataFolderProblem()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no such tree"));
        QString noFolder, noPractice;
        QVERIFY(!DataTree(missing).holdsDatabases(&noFolder));
        QVERIFY(noFolder.contains(QDir::toNativeSeparators(missing)));

        const DataTree tree(dir.path());
        QVERIFY(place(accessFixture(QStringLiteral("nwind.mdb")), tree.wordDatabase()));
        QVERIFY(!tree.holdsDatabases(&noPractice));
        QVERIFY(noPractice.contains(QDir::toNativeSeparators(tree.practiceDatabase())));
        QVERIFY(place(accessFixture(QStringLiteral("DateTestDatabase.mdb")), tree.practiceDatabase()));
        QVERIFY(tree.holdsDatabases());
    }

    // A recording and a word list: the marks come from the recording's pauses, a missing reading from
    // the dictionary; the course is in the tree with its recording.
    void makeCourseFromRecordingAndWordList()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString recording = demo.dir.filePath(QStringLiteral("lesson.wav"));
        QVERIFY(writeWav(recording, 5.0, kTones));
        const QString words = demo.dir.filePath(QStringLiteral("words.csv"));
        QVERIFY(writeText(words, "山,やま,山\n日本語,,日语\n海,うみ,海\n\"木, 树\",き,树\n"));
        const Run r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"), recording,
                                   QStringLiteral("--words"), words, QStringLiteral("--name"), QStringLiteral("My Lesson 1"),
                                   QStringLiteral("--list"), QStringLiteral("2")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QList<QStringList> rows = printedRows(r.out);
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows[i].size(), 6);
            QCOMPARE(rows[i][0], QString::number(i + 1));
            const double start = rows[i][1].toDouble(), end = rows[i][2].toDouble();
            QVERIFY2(start <= kTones[size_t(i)].start + 0.01 && start >= kTones[size_t(i)].start - 0.2, qPrintable(rows[i].join(' ')));
            QVERIFY2(end >= kTones[size_t(i)].end - 0.01 && end <= kTones[size_t(i)].end + 0.2, qPrintable(rows[i].join(' ')));
        }
        QCOMPARE(rows[3][3], QStringLiteral("木, 树"));
        if (ReadingDictionary().available())
            QCOMPARE(rows[1][4], QStringLiteral("にほんご"));

        LessonDb db;
        QVERIFY(db.open(demo.tree().wordDatabase()));
        QVERIFY(db.courseQuery(QStringLiteral("2")));
        QCOMPARE(db.fieldAt(db.rowCount() - 1, QStringLiteral("kb")), QStringLiteral("MyLesson1"));
        QVERIFY(db.setQuery(QStringLiteral("study"), QStringLiteral("MyLesson1单词")));
        QCOMPARE(db.rowCount(), 4);
        QCOMPARE(db.fieldAt(0, QStringLiteral("start")), rows[0][1]);
        QCOMPARE(*demo.tree().recording(QStringLiteral("MyLesson1")), demo.tree().path(QStringLiteral("music/MyLesson1.wav")));
        QCOMPARE(queryValue(demo.tree().practiceDatabase(), QStringLiteral("SELECT count(*) FROM lianxi WHERE sound = 'MyLesson1'")).toInt(), 12);
    }

    // A list that does not fit its recording (three words against eight spoken stretches): the
    // doubtful rows are named and nothing is written, unless --accept-doubtful says to save it.
    void makeCourseRefusesAListThatDoesNotFit()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString recording = demo.dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(writeWav(recording, 12.0, {{0.5, 0.8}, {1.8, 2.3}, {3.3, 4.0}, {5.0, 5.45}, {6.45, 7.35}, {8.35, 8.7}, {9.7, 10.3}, {11.0, 11.8}}));
        const QString words = demo.dir.filePath(QStringLiteral("words.csv"));
        QVERIFY(writeText(words, "山,やま,山\n海,うみ,海\n川,かわ,河\n"));
        const QStringList args{QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"), recording,
                               QStringLiteral("--words"), words, QStringLiteral("--name"), QStringLiteral("Too short"),
                               QStringLiteral("--key"), QStringLiteral("short")};
        const Run refused = runWordfern(args);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.out.isEmpty(), qPrintable(refused.out));
        QVERIFY2(refused.err.contains(QStringLiteral("--accept-doubtful")) && refused.err.contains(QStringLiteral("行（")),
                 qPrintable(refused.err));
        QCOMPARE(queryValue(demo.tree().wordDatabase(), QStringLiteral("SELECT count(*) FROM kecheng WHERE kb = 'short'")).toInt(), 0);
        QVERIFY(!QFile::exists(demo.tree().path(QStringLiteral("music/short.wav"))));

        const Run accepted = runWordfern(args + QStringList{QStringLiteral("--accept-doubtful")});
        QVERIFY2(accepted.exitCode == 0, qPrintable(accepted.err));
        QCOMPARE(printedRows(accepted.out).size(), 3);
        QCOMPARE(queryValue(demo.tree().wordDatabase(), QStringLiteral("SELECT count(*) FROM kecheng WHERE kb = 'short'")).toInt(), 1);
        QVERIFY(QFile::exists(demo.tree().path(QStringLiteral("music/short.wav"))));
    }

    // A subtitle file: the marks are its cues'.
    void makeCourseFromCues()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString recording = demo.dir.filePath(QStringLiteral("lesson.wav"));
        QVERIFY(writeWav(recording, 5.0, kTones));
        const QString cues = demo.dir.filePath(QStringLiteral("lesson.srt"));
        QVERIFY(writeText(cues, "1\n00:00:00,450 --> 00:00:01,050\n山\nやま\n山\n\n2\n00:00:01,550 --> 00:00:02,250\n川 | かわ | 河\n"));
        const Run r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"), recording,
                                   QStringLiteral("--cues"), cues, QStringLiteral("--name"), QStringLiteral("字幕"),
                                   QStringLiteral("--key"), QStringLiteral("subs")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(printedRows(r.out), (QList<QStringList>{{"1", "0.450", "1.050", "山", "やま", "山"},
                                                          {"2", "1.550", "2.250", "川", "かわ", "河"}}));
        QVERIFY2(r.err.contains(QStringLiteral("没有生成选择题")), qPrintable(r.err));
        QCOMPARE(queryColumn(demo.tree().wordDatabase(), QStringLiteral("SELECT start || '-' || \"end\" FROM study WHERE id = 'subs单词'")),
                 (QStringList{"0.450-1.050", "1.550-2.250"}));
        QCOMPARE(queryValue(demo.tree().wordDatabase(), QStringLiteral("SELECT id FROM kecheng WHERE kb = 'subs'")).toString(),
                 QStringLiteral("1"));
    }

    // A word list alone: the synthesizer speaks it, says its name, and the marks are its own.
    void makeCourseFromWordListAlone()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString words = demo.dir.filePath(QStringLiteral("words.txt"));
        QVERIFY(writeText(words, "あさ\tあさ\t早上\nよる\t\t晚上\nひる\nそら\tそら\n"));
        const Run r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"),
                                   QStringLiteral("--words"), words, QStringLiteral("--name"), QStringLiteral("spoken")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("语音合成：")), qPrintable(r.err));
        const QList<QStringList> rows = printedRows(r.out);
        QCOMPARE(rows.size(), 4);
        double last = -1;
        for (const QStringList &row : rows) {
            QVERIFY2(row[1].toDouble() >= last && row[2].toDouble() > row[1].toDouble(), qPrintable(row.join(' ')));
            last = row[2].toDouble();
        }
        const std::optional<QString> recording = demo.tree().recording(QStringLiteral("spoken"));
        QVERIFY(recording && QFileInfo(*recording).size() > 0);
    }

    // Every refusal says why on stderr, exits 1 and leaves the tree as it was.
    void makeCourseRefusals_data()
    {
        QTest::addColumn<QStringList>("args"); // RECORDING, WORDS, CUES, BROKEN stand for the test's files
        QTest::addColumn<QString>("err");
        QTest::newRow("no name") << QStringList{"RECORDING", "--words", "WORDS"} << "--name";
        QTest::newRow("both words and cues") << QStringList{"RECORDING", "--words", "WORDS", "--cues", "CUES", "--name", "x"} << "只能用一个";
        QTest::newRow("no words") << QStringList{"RECORDING", "--name", "x"} << "--words";
        QTest::newRow("cues without a recording") << QStringList{"--cues", "CUES", "--name", "x"} << "需要录音";
        QTest::newRow("a key in use") << QStringList{"RECORDING", "--words", "WORDS", "--name", "x", "--key", "dext1"} << "已被使用";
        QTest::newRow("a key leaving the tree") << QStringList{"RECORDING", "--words", "WORDS", "--name", "x", "--key", "../x"} << "无效";
        QTest::newRow("bad list") << QStringList{"RECORDING", "--words", "WORDS", "--name", "x", "--list", "3"} << "--list";
        QTest::newRow("a recording that does not decode") << QStringList{"BROKEN", "--words", "WORDS", "--name", "x"} << "broken.mp3";
        QTest::newRow("overlapping cues") << QStringList{"RECORDING", "--cues", "OVERLAP", "--name", "x"} << "重叠";
        QTest::newRow("cues past the recording's end") << QStringList{"RECORDING", "--cues", "LATE", "--name", "x"} << "超出了录音的长度";
        QTest::newRow("missing word list") << QStringList{"RECORDING", "--words", "NOWHERE", "--name", "x"} << "nowhere.txt";
    }

    void makeCourseRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        DemoTree demo;
        QVERIFY(demo.ok);
        QTemporaryDir files;
        const QMap<QString, QString> paths = {{"RECORDING", files.filePath("lesson.wav")}, {"WORDS", files.filePath("words.txt")},
                                              {"CUES", files.filePath("lesson.srt")},      {"BROKEN", files.filePath("broken.mp3")},
                                              {"OVERLAP", files.filePath("overlap.vtt")},  {"LATE", files.filePath("late.lrc")},
                                              {"NOWHERE", files.filePath("nowhere.txt")}};
        QVERIFY(writeWav(paths["RECORDING"], 5.0, kTones));
        QVERIFY(writeText(paths["WORDS"], "山\n川\n空\n海\n"));
        QVERIFY(writeText(paths["CUES"], "1\n00:00:00,500 --> 00:00:01,000\n山\n"));
        QVERIFY(writeText(paths["BROKEN"], "ID3 not really an mp3"));
        QVERIFY(writeText(paths["OVERLAP"], "WEBVTT\n\n00:00.500 --> 00:01.500\n山\n\n00:01.000 --> 00:02.000\n川\n"));
        QVERIFY(writeText(paths["LATE"], "[00:01.00]山\n[00:09.00]川\n[00:12.00]\n"));
        QStringList full{QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course")};
        for (const QString &a : args)
            full << paths.value(a, a);
        const QMap<QString, QByteArray> before = treeFiles(demo.dir.path());
        const Run r = runWordfern(full);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(treeFiles(demo.dir.path()) == before);
    }

    // --due prints every reviewed word in due order, with its stability, difficulty,
    // retrievability at --at (four decimals) and due date, for the retention of the settings.
    // Reviews (2026-11-01 09:00 UTC): 猫 Good; 犬 Again; 鸟 Good, and Good again 3 days later.
    //   猫: S0(Good) = 2.3065, D0 = 2.118104, R(3 days) = 0.880948; interval 2 (8 at 0.80)
    //   犬: S0(Again) = 0.212, D0 = 6.4133, R(3 days) = 0.659503; interval 1 (0.70 at 0.80: 1)
    //   鸟: S = 13.826904, D = 2.111214, R(0 days) = 1; interval 14 (45.85 at 0.80: 46)
    void dueList_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default retention") << QByteArray()
            << "dext1\t犬\t0.2120\t6.4133\t0.6595\t2026-11-02\n"
               "dext1\t猫\t2.3065\t2.1181\t0.8809\t2026-11-03\n"
               "dext2\t鸟\t13.8269\t2.1112\t1.0000\t2026-11-18\n";
        QTest::newRow("retention 0.80") << QByteArray("[review]\r\nretention=0.80\r\n")
            << "dext1\t犬\t0.2120\t6.4133\t0.6595\t2026-11-02\n"
               "dext1\t猫\t2.3065\t2.1181\t0.8809\t2026-11-09\n"
               "dext2\t鸟\t13.8269\t2.1112\t1.0000\t2026-12-20\n";
    }
    void dueList()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        const qint64 day0 = 1793523600, at = day0 + 3 * 86400;
        QString error;
        QVERIFY2(ReviewLog(tree.historyDatabase())
                     .add({{"dext1", "猫", day0, Rating::Good}, {"dext1", "犬", day0, Rating::Again},
                           {"dext2", "鸟", day0, Rating::Good}, {"dext2", "鸟", at, Rating::Good}},
                          &error),
                 qPrintable(error));
        if (!settings.isEmpty()) {
            QDir().mkpath(QFileInfo(tree.settingsFile()).absolutePath());
            QFile file(tree.settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size());
        }
        const Run r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--due"), QStringLiteral("--at"), QString::number(at)});
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, expected);
    }

    // Without a history --due prints nothing (and makes no file); a damaged one is said on stderr
    // with status 1.
    void dueWithoutOrWithDamagedHistory()
    {
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        Run r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--due")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString());
        QVERIFY(!QFile::exists(tree.historyDatabase()));

        QVERIFY(testing::makeDamagedHistory(tree.historyDatabase()));
        r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--due")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(tree.historyDatabase())), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
