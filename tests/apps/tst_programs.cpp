// The two real programs, started as a learner starts them, on a copy of the demo data tree with the
// real libmpv player: each gets as far as a filled word list or a word being read, and ends on
// SIGTERM or SIGINT as on its close button.
#include "core/base/settingsfile.h"
#include "support/sqlfile.h"
#include "support/wavfile.h"
#include "support/windowrig.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// One program run on a copy of the demo tree, until it prints "ready" (see the programs' main()).
struct ProgramRun
{
    wf::testing::DemoTree demo;
    QProcess process;
    QByteArray out;

    // `audioOutput` empty: the programs' default audio output.
    bool startUntilReady(const QString &program, const QStringList &arguments, const QString &readyVariable,
                         const QString &audioOutput, int waitMs = 60000,
                         const QString &programFolder = QStringLiteral(WF_BIN_DIR))
    {
        if (!demo.ok)
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (audioOutput.isEmpty())
            env.remove(QStringLiteral("WORDFERN_AO"));
        else
            env.insert(QStringLiteral("WORDFERN_AO"), audioOutput);
        env.insert(readyVariable, QStringLiteral("1"));
        env.remove(QStringLiteral("WORDFERN_DATA"));
        process.setProcessEnvironment(env);
        process.start(programFolder + QLatin1Char('/') + program,
                      arguments + QStringList{QStringLiteral("--data"), demo.dir.path()});
        if (!process.waitForStarted())
            return false;
        QDeadlineTimer deadline(waitMs);
        while (!out.contains("ready") && process.state() == QProcess::Running && !deadline.hasExpired()) {
            process.waitForReadyRead(500);
            out += process.readAllStandardOutput();
        }
        return out.contains("ready");
    }
    QByteArray said() { return out + process.readAllStandardOutput() + process.readAllStandardError(); }
    // Sends `signal` and waits up to waitMs for the program to end by itself; kills it when it does not.
    bool endBy(int signal, int waitMs)
    {
        ::kill(pid_t(process.processId()), signal);
        const bool ended = process.waitForFinished(waitMs);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        return ended;
    }
};

void programRows()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("readyVariable");
    QTest::newRow("wordfern --main") << "wordfern" << QStringList{"--main"} << "WORDFERN_BENCH_READY";
    QTest::newRow("pebbledrill") << "pebbledrill" << QStringList{} << "PEBBLEDRILL_BENCH_READY";
}

} // namespace

class TestPrograms : public QObject
{
    Q_OBJECT
private slots:
    void startsOnTheDemoTree_data() { programRows(); }
    void startsOnTheDemoTree()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, readyVariable);
        ProgramRun run;
        const bool ready = run.startUntilReady(program, arguments, readyVariable, QStringLiteral("null"));
        run.process.kill();
        run.process.waitForFinished();
        QVERIFY2(ready, run.said().constData());
        // Nothing was written into the tree but the database journal: no settings file appears.
        QVERIFY(!QFileInfo::exists(run.demo.dir.path() + QStringLiteral("/setting/system.ini")));
    }

    // The course maker's module and its own libraries (speech, readings) are opened only when the
    // maker is: a program that has shown its window and read a word has none of them mapped.
    void makerLibrariesWaitForTheMaker_data() { programRows(); }
    void makerLibrariesWaitForTheMaker()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, readyVariable);
        ProgramRun run;
        const bool ready = run.startUntilReady(program, arguments, readyVariable, QStringLiteral("null"));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(run.process.processId()));
        const bool read = maps.open(QIODevice::ReadOnly);
        const QByteArray mapped = maps.readAll();
        run.process.kill();
        run.process.waitForFinished();
        QVERIFY2(ready, run.said().constData());
        QVERIFY(read);
        QVERIFY(mapped.contains("libQt6Widgets"));
        for (const char *library : {"wordfern-maker.so", "libespeak-ng", "libmecab"})
            QVERIFY2(!mapped.contains(library), library);
    }

    // A FIFO where the settings, the practice database or a recording should be (a reader opening
    // it would wait for a writer for good): the program still comes up, says what is wrong where it
    // says it for a missing file, and ends on SIGTERM with status 0.
    void startsWithAFifoInPlaceOfAFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("readyVariable");
        QTest::addColumn<QString>("place");
        for (const char *place : {"setting/system.ini", "data/lianxi.mdb", "recording"}) {
            QTest::addRow("wordfern --main, %s", place) << "wordfern" << QStringList{"--main"} << "WORDFERN_BENCH_READY" << place;
            QTest::addRow("pebbledrill, %s", place) << "pebbledrill" << QStringList{} << "PEBBLEDRILL_BENCH_READY" << place;
        }
    }
    void startsWithAFifoInPlaceOfAFile()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, readyVariable);
        QFETCH(QString, place);
        ProgramRun run;
        QVERIFY(run.demo.ok);
        const wf::DataTree tree = run.demo.tree();
        QString path = tree.path(place);
        if (place == QLatin1String("recording")) {
            const QString sound = wf::testing::queryValue(tree.wordDatabase(),
                                                          QStringLiteral("SELECT sound FROM study WHERE sound <> '' LIMIT 1"))
                                      .toString();
            path = tree.recording(sound).value_or(QString());
            QVERIFY(!path.isEmpty());
        }
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

        // The mini reader says it is ready when the first clip sounds, which a FIFO never does: then
        // it must at least still be running, and end on the signal through its event loop.
        const bool sounds = program == QLatin1String("wordfern") || place != QLatin1String("recording");
        const bool ready = run.startUntilReady(program, arguments, sounds ? readyVariable : QStringLiteral("WF_NOTHING"),
                                               QStringLiteral("null"), sounds ? 60000 : 3000);
        if ((sounds && !ready) || run.process.state() != QProcess::Running) {
            run.process.kill();
            run.process.waitForFinished();
            QFAIL(run.said().constData());
        }
        QTest::qWait(1000); // the first word is read out, or tried
        const bool ended = run.endBy(SIGTERM, 5000);
        QVERIFY2(ended, run.said().constData());
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY(!QFileInfo(path).isFile()); // left as it was
    }

    // With the default audio output (on a machine without a sound server libmpv falls back to a
    // silent one), the signal ends the program through its close button's path, with status 0 and
    // without hanging. The deadline only catches a hang; the usual end takes a fraction of a second.
    void endsOnTerminationSignal_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("readyVariable");
        QTest::addColumn<int>("signal");
        QTest::newRow("wordfern --main, SIGTERM") << "wordfern" << QStringList{"--main"} << "WORDFERN_BENCH_READY" << SIGTERM;
        QTest::newRow("wordfern --main, SIGINT") << "wordfern" << QStringList{"--main"} << "WORDFERN_BENCH_READY" << SIGINT;
        QTest::newRow("pebbledrill, SIGTERM") << "pebbledrill" << QStringList{} << "PEBBLEDRILL_BENCH_READY" << SIGTERM;
        QTest::newRow("pebbledrill, SIGINT") << "pebbledrill" << QStringList{} << "PEBBLEDRILL_BENCH_READY" << SIGINT;
    }
    void endsOnTerminationSignal()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, readyVariable);
        QFETCH(int, signal);
        ProgramRun run;
        if (!run.startUntilReady(program, arguments, readyVariable, QString())) {
            run.process.kill();
            run.process.waitForFinished();
            QFAIL(run.said().constData());
        }
        QTest::qWait(500); // the sound library is opened once the window is shown
        const bool ended = run.endBy(signal, 3000);
        QVERIFY2(ended, run.said().constData());
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
    }

    // The trainer copied without its import helper never imports an Access file in its own
    // process: the window comes up, and --import says where the helper was looked for.
    void withoutTheImportHelper()
    {
        const QString program = QStringLiteral("wordfern");
        const QStringList arguments{QStringLiteral("--main")};
        const QString readyVariable = QStringLiteral("WORDFERN_BENCH_READY");
        QTemporaryDir lonely;
        QVERIFY(QFile::copy(QStringLiteral(WF_BIN_DIR "/") + program, lonely.filePath(program)));
        QVERIFY(QFile::setPermissions(lonely.filePath(program), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ProgramRun run;
        QVERIFY(run.demo.ok);
        const QString words = run.demo.tree().wordDatabase();
        QVERIFY(QFile::remove(words));
        QVERIFY(QFile::copy(QStringLiteral(WF_FIXTURE_DIR "/access/DateTestDatabase.mdb"), words));
        const bool ready = run.startUntilReady(program, arguments, readyVariable, QStringLiteral("null"), 60000, lonely.path());
        run.process.kill();
        run.process.waitForFinished();
        QVERIFY2(ready, run.said().constData());
        QVERIFY(!QFileInfo::exists(words + QStringLiteral(".sqlite")));

        QProcess import;
        import.start(lonely.filePath(program), {QStringLiteral("--data"), run.demo.dir.path(), QStringLiteral("--import")});
        QVERIFY(import.waitForFinished(60000));
        const QString said = QString::fromUtf8(import.readAllStandardError());
        QCOMPARE(import.exitCode(), 1);
        QVERIFY2(said.contains(lonely.filePath(QStringLiteral("wordfern-import"))), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("libexec/wordfern/wordfern-import")), qPrintable(said));
        QVERIFY(!QFileInfo::exists(words + QStringLiteral(".sqlite")));
    }

    // A course made by --make-course (from a recording and a subtitle file, marks with fractions)
    // is the course each program opens when it is the chosen one, and a clip of it sounds.
    void madeCourseIsReadAloud_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("readyVariable");
        QTest::addColumn<QByteArray>("played"); // what the program prints once a clip sounds
        QTest::newRow("wordfern --main") << "wordfern" << QStringList{"--main"} << "WORDFERN_BENCH_READY" << QByteArray("played");
        QTest::newRow("pebbledrill") << "pebbledrill" << QStringList{} << "PEBBLEDRILL_BENCH_READY" << QByteArray("ready");
    }

    void madeCourseIsReadAloud()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, readyVariable);
        QFETCH(QByteArray, played);
        ProgramRun run;
        QVERIFY(run.demo.ok);
        const QString recording = run.demo.dir.filePath(QStringLiteral("made.wav"));
        const QString cues = run.demo.dir.filePath(QStringLiteral("made.srt"));
        QVERIFY(wf::testing::writeWav(recording, 5.0, {{0.5, 1.0}, {1.6, 2.2}, {2.8, 3.3}, {4.0, 4.6}}));
        QFile srt(cues);
        QVERIFY(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00.450 --> 00:00:01.050\n山\tやま\t山\n\n2\n00:00:01.550 --> 00:00:02.250\n川\tかわ\t河\n\n"
                  "3\n00:00:02.750 --> 00:00:03.350\n空\tそら\t天空\n\n4\n00:00:03.950 --> 00:00:04.650\n海\tうみ\t海\n");
        srt.close();
        QProcess make;
        make.start(QStringLiteral(WF_BIN_DIR "/wordfern"), {QStringLiteral("--data"), run.demo.dir.path(), QStringLiteral("--make-course"),
                                                            recording, QStringLiteral("--cues"), cues, QStringLiteral("--name"),
                                                            QStringLiteral("自制课程"), QStringLiteral("--key"), QStringLiteral("made")});
        QVERIFY(make.waitForFinished(60000));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        wf::SettingsFile settings(run.demo.tree().settingsFile());
        QVERIFY(wf::storeCourse(settings, QStringLiteral("made"), QStringLiteral("4"), QStringLiteral("自制课程")));

        qputenv("WORDFERN_BENCH_PLAY", "1");
        const bool ready = run.startUntilReady(program, arguments, readyVariable, QStringLiteral("null"));
        qunsetenv("WORDFERN_BENCH_PLAY");
        QDeadlineTimer deadline(60000);
        while (ready && !run.out.contains(played) && run.process.state() == QProcess::Running && !deadline.hasExpired()) {
            run.process.waitForReadyRead(500);
            run.out += run.process.readAllStandardOutput();
        }
        const QByteArray out = run.out;
        run.process.kill();
        run.process.waitForFinished();
        QVERIFY2(ready && out.contains(played), run.said().constData());
        if (program == QLatin1String("wordfern"))
            QVERIFY2(out.contains("ready 4"), out.constData()); // the made course's four words
    }
};

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
