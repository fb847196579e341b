// The shared command line, through the real wordfern program: --help, --version, a bad option,
// --import on trees with Access files, --make-course, --due on trees with a review log; and the
// message for a data folder that is not a tree.
#include "core/accent/accenthelper.h"
#include "core/base/datatree.h"
#include "core/db/lessondb.h"
#include "core/import/legacyimport.h"
#include "core/maker/readings.h"
#include "support/demotree.h"
#include "support/programcall.h"
#include "support/sqlfile.h"
#include "support/wavfile.h"
#include "core/review/reviewlog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace wf;
using namespace wf::testing;

namespace {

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
        QTest::newRow("--at before 1970") << QStringList{"--due", "--at=-9223372036854775808"} << 2 << "" << "1970";
        QTest::newRow("--at after 9999") << QStringList{"--due", "--at", "253402300800"} << 2 << "" << "9999";
    }

    void informationAndBadOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const CommandRun r = runWordfern(args);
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

        CommandRun r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--import")});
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
            const CommandRun r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--import")});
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

        const CommandRun r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--import")});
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
        const CommandRun r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"), recording,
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
        // The accents of the readings, where the accent dictionary knows them (山 やま 2, 海 うみ 1).
        if (accentHelperPath().isEmpty() || r.err.contains(QStringLiteral("重音没有推测")))
            return; // without the helper or its dictionary stderr says so and the course has none
        QCOMPARE(queryColumn(demo.tree().wordDatabase(),
                             QStringLiteral("SELECT jp || ' ' || accent FROM study_accent WHERE id = 'MyLesson1单词' AND jp IN ('山', '海') ORDER BY jp")),
                 (QStringList{QStringLiteral("山 2"), QStringLiteral("海 1")}));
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
        const CommandRun refused = runWordfern(args);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.out.isEmpty(), qPrintable(refused.out));
        QVERIFY2(refused.err.contains(QStringLiteral("--accept-doubtful")) && refused.err.contains(QStringLiteral("行（")),
                 qPrintable(refused.err));
        QCOMPARE(queryValue(demo.tree().wordDatabase(), QStringLiteral("SELECT count(*) FROM kecheng WHERE kb = 'short'")).toInt(), 0);
        QVERIFY(!QFile::exists(demo.tree().path(QStringLiteral("music/short.wav"))));

        const CommandRun accepted = runWordfern(args + QStringList{QStringLiteral("--accept-doubtful")});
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
        const CommandRun r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"), recording,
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

    // Subtitles as players take them: cues out of the file's order are put in time order, and an
    // overlap of up to half a second is cut at its midpoint; every mark is stored to the millisecond.
    void makeCourseFromCuesOutOfOrderAndOverlapping()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString recording = demo.dir.filePath(QStringLiteral("lesson.wav"));
        QVERIFY(writeWav(recording, 5.0, kTones));
        const QString cues = demo.dir.filePath(QStringLiteral("lesson.srt"));
        QVERIFY(writeText(cues, "1\n00:00:00,450 --> 00:00:01,703\n山\n\n3\n00:00:02,750 --> 00:00:03,400\n空\n\n"
                                "2\n00:00:01,550 --> 00:00:02,999\n川\n\n4\n00:00:03,950 --> 00:00:04,650\n海\n"));
        const CommandRun r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"), recording,
                                   QStringLiteral("--cues"), cues, QStringLiteral("--name"), QStringLiteral("字幕"),
                                   QStringLiteral("--key"), QStringLiteral("subs")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList marks{"0.450-1.626", "1.626-2.874", "2.874-3.400", "3.950-4.650"};
        const QStringList words{"山", "川", "空", "海"};
        const QList<QStringList> rows = printedRows(r.out);
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows[i].value(1) + '-' + rows[i].value(2), marks[i]);
            QCOMPARE(rows[i].value(3), words[i]);
        }
        QCOMPARE(queryColumn(demo.tree().wordDatabase(), QStringLiteral("SELECT start || '-' || \"end\" FROM study WHERE id = 'subs单词'")),
                 marks);
        QCOMPARE(queryColumn(demo.tree().wordDatabase(), QStringLiteral("SELECT jp FROM study WHERE id = 'subs单词'")), words);
    }

    // A word list alone: the synthesizer speaks it, says its name, and the marks are its own.
    void makeCourseFromWordListAlone()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString words = demo.dir.filePath(QStringLiteral("words.txt"));
        QVERIFY(writeText(words, "あさ\tあさ\t早上\nよる\t\t晚上\nひる\nそら\tそら\n"));
        const CommandRun r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"),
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

    // The maker is a module of its own, opened when a course is made: a program without it (a broken
    // install) says so, exits 1 and leaves the tree as it was.
    void makeCourseWithoutTheMakerModule()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        QTemporaryDir alone;
        const QString program = alone.filePath(QStringLiteral("wordfern"));
        QVERIFY(QFile::copy(QStringLiteral(WF_BIN_DIR "/wordfern"), program));
        const QString words = alone.filePath(QStringLiteral("words.csv"));
        QVERIFY(writeText(words, "山,やま,山\n"));
        const QMap<QString, QByteArray> before = treeFiles(demo.dir.path());
        const CommandRun r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course"), QStringLiteral("--words"),
                                   words, QStringLiteral("--name"), QStringLiteral("x")},
                                  {.program = program});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("无法载入课程制作模块")) && r.err.contains(QStringLiteral("wordfern-maker.so")),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(treeFiles(demo.dir.path()) == before);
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
        QTest::newRow("a word too long to speak") << QStringList{"--words", "LONG", "--name", "x"} << "long.txt 第 2 行：日文太长";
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
                                              {"NOWHERE", files.filePath("nowhere.txt")},  {"LONG", files.filePath("long.txt")}};
        QVERIFY(writeWav(paths["RECORDING"], 5.0, kTones));
        QVERIFY(writeText(paths["WORDS"], "山\n川\n空\n海\n"));
        QVERIFY(writeText(paths["CUES"], "1\n00:00:00,500 --> 00:00:01,000\n山\n"));
        QVERIFY(writeText(paths["BROKEN"], "ID3 not really an mp3"));
        QVERIFY(writeText(paths["OVERLAP"], "WEBVTT\n\n00:00.500 --> 00:01.500\n山\n\n00:00.900 --> 00:02.000\n川\n"));
        QVERIFY(writeText(paths["LATE"], "[00:01.00]山\n[00:09.00]川\n[00:12.00]\n"));
        QVERIFY(writeText(paths["LONG"], "山\n" + QByteArray("語").repeated(100000) + "\n"));
        QStringList full{QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--make-course")};
        for (const QString &a : args)
            full << paths.value(a, a);
        const QMap<QString, QByteArray> before = treeFiles(demo.dir.path());
        const CommandRun r = runWordfern(full);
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
        const CommandRun r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--due"), QStringLiteral("--at"), QString::number(at)});
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, expected);
    }

    // A learner in China (Asia/Shanghai, the day beginning at 04:00): words reviewed at any hour,
    // several times a day, late in the evening and again after midnight, minutes to a year apart
    // (the rows of one word not always in time order). The figures are those of the reference
    // scheduler (FSRS-6 defaults, short-term on, no learning steps, no fuzz) replayed on the
    // learner's days: stability and difficulty within 0.5 %, retrievability within 0.002 at --at
    // (2027-06-01 10:00 in China), the due day equal.
    void dueAgreesWithTheReferenceOnTheLearnersDays_data()
    {
        using Reviews = QList<std::pair<qint64, int>>;
        QTest::addColumn<QString>("word");
        QTest::addColumn<Reviews>("reviews");
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("difficulty");
        QTest::addColumn<double>("retrievability");
        QTest::addColumn<QString>("due");
        QTest::newRow("晚上后凌晨") << "晚上后凌晨" << Reviews{{1772373600, 3}, {1772384400, 1}, {1773057600, 3}}
            << 6.086014 << 7.382337 << 0.515677 << "2026-03-15";
        QTest::newRow("同日困难") << "同日困难" << Reviews{{1772330400, 3}, {1772332200, 2}}
            << 2.306500 << 4.752858 << 0.443398 << "2026-03-03";
        QTest::newRow("一天几次") << "一天几次" << Reviews{{1772499600, 3}, {1772510400, 3}, {1772539200, 4}, {1772571600, 3}, {1772639400, 2}}
            << 9.485762 << 4.010609 << 0.550635 << "2026-03-13";
        QTest::newRow("隔一年") << "隔一年" << Reviews{{1746835200, 3}, {1747054800, 3}, {1778540400, 3}}
            << 179.066155 << 2.104331 << 0.839584 << "2026-11-07";
        QTest::newRow("几分钟") << "几分钟" << Reviews{{1775041200, 1}, {1775041320, 1}, {1775041920, 3}, {1775073540, 3}, {1775073600, 3}}
            << 0.778961 << 8.765611 << 0.379471 << "2026-04-04";
        QTest::newRow("零点前后") << "零点前后" << Reviews{{1770739140, 3}, {1770739260, 4}, {1771531260, 1}, {1771531140, 2}}
            << 1.736802 << 8.016556 << 0.423233 << "2026-02-22";
        QTest::newRow("混合1") << "混合1" << Reviews{{1739057118, 3}, {1770595564, 3}, {1770599343, 3}, {1774058004, 2}, {1774922695, 3}}
            << 150.474186 << 4.734200 << 0.814548 << "2026-08-28";
        QTest::newRow("混合2") << "混合2" << Reviews{{1739743581, 4}, {1739745874, 3}, {1739764879, 2}, {1771304013, 2}, {1771392763, 1}, {1771394507, 2}, {1771484409, 2}, {1772349220, 2}, {1775808168, 2}}
            << 12.325129 << 9.706967 << 0.580116 << "2026-04-22";
        QTest::newRow("混合3") << "混合3" << Reviews{{1739290747, 3}, {1739293294, 2}, {1739553408, 2}, {1739640713, 4}}
            << 11.619700 << 5.318268 << 0.517649 << "2025-02-27";
        QTest::newRow("混合4") << "混合4" << Reviews{{1736966465, 3}, {1736967555, 2}, {1737054139, 4}, {1737141876, 4}}
            << 16.632978 << 1.000000 << 0.543769 << "2025-02-03";
        QTest::newRow("混合5") << "混合5" << Reviews{{1735768659, 2}, {1735857448, 2}, {1735946683, 1}, {1736036345, 3}, {1736038708, 3}, {1736059604, 3}, {1736066057, 4}}
            << 3.052471 << 8.481403 << 0.418808 << "2025-01-09";
        QTest::newRow("混合6") << "混合6" << Reviews{{1738610271, 4}, {1738699165, 1}, {1770235479, 1}, {1770324174, 2}, {1773781019, 4}, {1773868367, 1}, {1773888917, 4}, {1774756507, 3}}
            << 5.896293 << 9.550787 << 0.516768 << "2026-04-04";
        QTest::newRow("混合7") << "混合7" << Reviews{{1735690317, 3}, {1735951985, 3}, {1736040145, 4}, {1736299814, 3}, {1736305848, 2}}
            << 35.084420 << 4.010609 << 0.607180 << "2025-02-12";
        QTest::newRow("混合8") << "混合8" << Reviews{{1737503946, 1}, {1737522373, 3}, {1769060895, 3}, {1772519775, 2}, {1772607298, 1}, {1776064539, 1}}
            << 0.768328 << 9.719930 << 0.380200 << "2026-04-14";
    }
    void dueAgreesWithTheReferenceOnTheLearnersDays()
    {
        using Reviews = QList<std::pair<qint64, int>>;
        QFETCH(QString, word);
        QFETCH(Reviews, reviews);
        QFETCH(double, stability);
        QFETCH(double, difficulty);
        QFETCH(double, retrievability);
        QFETCH(QString, due);
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        QList<Review> log;
        for (const auto &[at, rating] : reviews)
            log.append({QStringLiteral("dext1"), word, at, Rating(rating)});
        QString error;
        QVERIFY2(ReviewLog(tree.historyDatabase()).add(log, &error), qPrintable(error));
        const qint64 at = 1811815200; // 2027-06-01 10:00 in China
        const CommandRun r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--due"), QStringLiteral("--at"),
                                   QString::number(at)},
                                  {.zone = QStringLiteral("Asia/Shanghai")});
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        const QStringList f = r.out.trimmed().split(QLatin1Char('\t'));
        QCOMPARE(f.size(), 6);
        QCOMPARE(f[1], word);
        QVERIFY2(std::abs(f[2].toDouble() / stability - 1) < 0.005, qPrintable(f[2]));
        QVERIFY2(std::abs(f[3].toDouble() / difficulty - 1) < 0.005, qPrintable(f[3]));
        QVERIFY2(std::abs(f[4].toDouble() - retrievability) < 0.002, qPrintable(f[4]));
        QCOMPARE(f[5], due);
    }

    // A review whose time is outside 1970..9999 (another program's row) is left out of --due and
    // counted on stderr; the words with other reviews are listed as ever.
    void dueLeavesOutReviewsOutsideTheYears()
    {
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        QString error;
        QVERIFY2(ReviewLog(tree.historyDatabase()).add({{"dext1", "猫", 1793523600, Rating::Good}}, &error), qPrintable(error));
        QVERIFY(testing::execSql(tree.historyDatabase(), {"INSERT INTO reviews VALUES ('dext1', '猫', 9223372036854775807, 1)",
                                                          "INSERT INTO reviews VALUES ('dext1', '犬', -9223372036854775808, 3)"}));
        const CommandRun r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--due"), QStringLiteral("--at"),
                                   QString::number(1793523600 + 3 * 86400)});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("dext1\t猫\t2.3065\t2.1181\t0.8809\t2026-11-03\n"));
        QVERIFY2(r.err.contains(QStringLiteral("忽略了 2 条")), qPrintable(r.err));
    }

    // Reviews of a word no course holds any longer (its row gone, or its course) are kept and
    // listed, marked as such; the words the courses hold are listed as ever.
    void dueMarksWordsNoCourseHolds()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const DataTree tree = demo.tree();
        const qint64 day0 = 1793523600;
        QString error;
        QVERIFY2(ReviewLog(tree.historyDatabase())
                     .add({{"dext1", "私", day0, Rating::Good}, {"dext1", "消えた語", day0, Rating::Good},
                           {"gone", "私", day0, Rating::Good}},
                          &error),
                 qPrintable(error));
        const CommandRun r = runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--due"), QStringLiteral("--at"),
                                   QString::number(day0 + 3 * 86400)});
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        const QString line = QStringLiteral("\t2.3065\t2.1181\t0.8809\t2026-11-03");
        QCOMPARE(r.out, "dext1\t消えた語" + line + "\t已不在课程中\n" + "dext1\t私" + line + "\n" + "gone\t私" + line +
                            "\t已不在课程中\n");
    }

    // Without a history --due prints nothing (and makes no file); a damaged one is said on stderr
    // with status 1.
    void dueWithoutOrWithDamagedHistory()
    {
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        CommandRun r = runWordfern({QStringLiteral("--data"), dir.path(), QStringLiteral("--due")});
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
