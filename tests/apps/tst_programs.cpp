// The two real programs, started as a learner starts them, on a copy of the demo data tree with the
// real libmpv player: each gets as far as a filled word list or a word being read, and ends on
// SIGTERM or SIGINT as on its close button.
#include "core/base/settingsfile.h"
#include "core/maker/coursewriter.h"
#include "support/programcall.h"
#include "support/sqlfile.h"
#include "support/wavfile.h"
#include "support/windowrig.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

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
    // Waits up to a minute for the program to print `text` (after what it has printed already).
    bool waitFor(const QByteArray &text)
    {
        QDeadlineTimer deadline(60000);
        while (!out.contains(text) && process.state() == QProcess::Running && !deadline.hasExpired()) {
            process.waitForReadyRead(500);
            out += process.readAllStandardOutput();
        }
        return out.contains(text);
    }
    bool maps(const char *library)
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    }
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

    // Writes the other program kept in the journal (an answer, a review, a run) are stored by the
    // next start of either program, and the journal goes.
    void journalIsAppliedByEitherProgram_data() { programRows(); }
    void journalIsAppliedByEitherProgram()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, readyVariable);
        ProgramRun run;
        QVERIFY(run.demo.ok);
        const wf::DataTree tree = run.demo.tree();
        const qint64 row = wf::testing::queryValue(tree.practiceDatabase(), QStringLiteral("SELECT min(rowid) FROM lianxi")).toLongLong();
        QFile journal(tree.answerJournal());
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("{\"journal\":\"wordfern-writes\",\"version\":2}\n");
        journal.write(QStringLiteral("{\"write\":\"answer\",\"db\":\"practice\",\"table\":\"lianxi\",\"rowid\":%1,"
                                     "\"values\":[[\"nin\",\"やま\"]]}\n").arg(row).toUtf8());
        journal.write("{\"write\":\"review\",\"once\":\"a1\",\"data\":{\"course\":\"dext1\",\"word\":\"私\",\"at\":1766100000,\"rating\":3}}\n");
        journal.close();
        const bool ready = run.startUntilReady(program, arguments, readyVariable, QStringLiteral("null"));
        QTRY_VERIFY_WITH_TIMEOUT(!journal.exists(), 10000);
        run.endBy(SIGTERM, 5000);
        QVERIFY2(ready, run.said().constData());
        QCOMPARE(wf::testing::queryValue(tree.practiceDatabase(), QStringLiteral("SELECT nin FROM lianxi WHERE rowid = ?"), {row}).toString(),
                 QStringLiteral("やま"));
        QCOMPARE(wf::testing::queryColumn(tree.historyDatabase(), QStringLiteral("SELECT word FROM reviews WHERE reviewed_at = 1766100000")),
                 QStringList{QStringLiteral("私")});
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

    // The trainer opens the sound library (libmpv, some 40 MiB resident) at its first sound, not
    // with its first window: a trainer left alone has none of it mapped; one that reads a word has.
    void soundLibraryWaitsForTheFirstSound_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("reads"); // reads a word 3 s after its window is shown
        QTest::newRow("main window") << QStringList{"--main"} << true;
        QTest::newRow("start screen") << QStringList{} << false;
    }
    void soundLibraryWaitsForTheFirstSound()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, reads);
        ProgramRun run;
        if (reads)
            qputenv("WORDFERN_BENCH_PLAY", "3000");
        const bool ready = run.startUntilReady(QStringLiteral("wordfern"), arguments, QStringLiteral("WORDFERN_BENCH_READY"),
                                               QStringLiteral("null"));
        qunsetenv("WORDFERN_BENCH_PLAY");
        QTest::qWait(1000); // the window has been painted and left alone
        const bool before = run.maps("libmpv");
        const bool played = reads && run.waitFor("played");
        const bool after = run.maps("libmpv");
        run.process.kill();
        run.process.waitForFinished();
        QVERIFY2(ready, run.said().constData());
        QVERIFY(run.out.contains("ready"));
        QVERIFY2(!before, "libmpv mapped before any sound");
        if (reads) {
            QVERIFY2(played, run.said().constData());
            QVERIFY(after);
        }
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
        for (const char *place : {"setting/system.ini", "data/lianxi.mdb", "recording", "data/answers.journal"}) {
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
        // The trainer opens the sound library at its first sound: it reads a word at once here, so
        // that the signal comes with libmpv running in both programs.
        const bool trainer = program == QLatin1String("wordfern");
        if (trainer)
            qputenv("WORDFERN_BENCH_PLAY", "1");
        const bool ready = run.startUntilReady(program, arguments, readyVariable, QString());
        qunsetenv("WORDFERN_BENCH_PLAY");
        if (!ready || (trainer && !run.waitFor("played"))) {
            run.process.kill();
            run.process.waitForFinished();
            QFAIL(run.said().constData());
        }
        QTest::qWait(500); // the mini reader's sound library is opened once the window is shown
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

    // A course save killed half way (before its words were committed) is undone when either
    // program starts: its record and its copy of the recording go, and the key is free again.
    void startUndoesAStoppedSave_data() { programRows(); }
    void startUndoesAStoppedSave()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, readyVariable);
        ProgramRun run;
        QVERIFY(run.demo.ok);
        const wf::DataTree tree = run.demo.tree();
        wf::CourseDraft draft;
        draft.name = draft.key = QStringLiteral("stopped");
        draft.recording = run.demo.dir.filePath(QStringLiteral("lesson.wav"));
        QVERIFY(wf::testing::writeWav(draft.recording, 3.0));
        for (int i = 0; i < 8; ++i) {
            wf::DraftRow r;
            r.jp = QStringLiteral("語%1").arg(i);
            r.cn = QStringLiteral("词%1").arg(i);
            r.start = i * 0.25;
            r.end = r.start + 0.2;
            draft.rows.push_back(r);
        }
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            wf::setCourseSaveStepHook([](const char *step) {
                if (qstrcmp(step, "practice rows") == 0)
                    ::raise(SIGKILL);
            });
            ::_exit(wf::saveCourse(tree, draft, nullptr, nullptr) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        const QString record = tree.path(QStringLiteral("data/coursesave.pending"));
        const QString copy = tree.path(QStringLiteral("music/stopped.wav"));
        QVERIFY(QFileInfo::exists(record) && QFileInfo::exists(copy));

        const bool ready = run.startUntilReady(program, arguments, readyVariable, QStringLiteral("null"));
        run.process.kill();
        run.process.waitForFinished();
        QVERIFY2(ready, run.said().constData());
        QVERIFY(!QFileInfo::exists(record));
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(wf::testing::queryValue(tree.practiceDatabase(), QStringLiteral("SELECT count(*) FROM lianxi WHERE id LIKE 'stopped%'")).toInt(), 0);
        QString error;
        QVERIFY2(wf::courseKeyFree(tree, QStringLiteral("stopped"), &error), qPrintable(error));
    }

    // --import believes a helper that ends well only when the copy is there and opens: one that
    // writes nothing, or writes no database, makes it say so and end with status 1; so does a failed
    // import of a changed file whose older copy stays in use.
    void importSaysAHelperThatMadeNoCopy_data()
    {
        QTest::addColumn<QByteArray>("helper");
        QTest::addColumn<bool>("olderCopy");
        QTest::newRow("nothing written") << QByteArray("exit 0\n") << false;
        QTest::newRow("no database written") << QByteArray("for last; do :; done\nprintf 'x' > \"$last\"\nexit 0\n") << false;
        QTest::newRow("nothing written, an older copy there") << QByteArray("exit 0\n") << true;
    }

    void importSaysAHelperThatMadeNoCopy()
    {
        QFETCH(QByteArray, helper);
        QFETCH(bool, olderCopy);
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("wordfern")), fake = folder.filePath(QStringLiteral("wordfern-import"));
        QVERIFY(QFile::copy(QStringLiteral(WF_BIN_DIR "/wordfern"), program));
        {
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + helper);
        }
        for (const QString &file : {program, fake})
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        wf::testing::DemoTree demo;
        QVERIFY(demo.ok);
        const QString words = demo.tree().wordDatabase();
        QVERIFY(QFile::remove(words));
        QVERIFY(QFile::copy(QStringLiteral(WF_FIXTURE_DIR "/access/DateTestDatabase.mdb"), words));
        QVERIFY(QFile::setPermissions(words, QFile::ReadOwner | QFile::WriteOwner));
        if (olderCopy) {
            // A copy of the file as it was, made by the real helper; then the file changes.
            const wf::testing::CommandRun real = wf::testing::runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--import")});
            QVERIFY2(real.exitCode == 0, qPrintable(real.err));
            QFile f(words);
            QVERIFY(f.open(QIODevice::Append));
            QVERIFY(f.write(QByteArray(4096, '\0')) == 4096);
        }
        const wf::testing::CommandRun import =
            wf::testing::runWordfern({QStringLiteral("--data"), demo.dir.path(), QStringLiteral("--import")}, {.program = program});
        const QString &out = import.out, &err = import.err;
        QCOMPARE(import.exitCode, 1);
        QVERIFY2(!out.contains(QStringLiteral("imported into")), qPrintable(out));
        QVERIFY2(err.contains(QStringLiteral("没有写出可以打开的副本")), qPrintable(err));
        QCOMPARE(QFileInfo::exists(words + QStringLiteral(".sqlite")), olderCopy);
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
        const wf::testing::CommandRun make = wf::testing::runWordfern(
            {QStringLiteral("--data"), run.demo.dir.path(), QStringLiteral("--make-course"), recording, QStringLiteral("--cues"), cues,
             QStringLiteral("--name"), QStringLiteral("自制课程"), QStringLiteral("--key"), QStringLiteral("made")});
        QVERIFY2(make.exitCode == 0, qPrintable(make.err));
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

    // One trainer per data tree: a second one brings the first one's window forward and ends; when
    // the first cannot answer (stopped) the second says the tree is taken; the mini reader runs
    // beside; once the first is killed, a new trainer has the tree.
    void oneTrainerPerTree()
    {
        ProgramRun first;
        QVERIFY2(first.startUntilReady(QStringLiteral("wordfern"), {QStringLiteral("--main")}, QStringLiteral("WORDFERN_BENCH_READY"),
                                       QStringLiteral("null")),
                 first.said().constData());
        const QString tree = first.demo.dir.path();
        const auto start = [&](QProcess &p, const QString &program, const QStringList &arguments) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("WORDFERN_AO"), QStringLiteral("null"));
            env.insert(QStringLiteral("WORDFERN_BENCH_READY"), QStringLiteral("1"));
            env.insert(QStringLiteral("PEBBLEDRILL_BENCH_READY"), QStringLiteral("1"));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(WF_BIN_DIR "/") + program, arguments + QStringList{QStringLiteral("--data"), tree});
            return p.waitForStarted();
        };
        const auto waitFor = [](QProcess &p, const QByteArray &text, QByteArray *said) {
            QDeadlineTimer deadline(30000);
            while (!said->contains(text) && p.state() == QProcess::Running && !deadline.hasExpired()) {
                p.waitForReadyRead(200);
                *said += p.readAllStandardOutput() + p.readAllStandardError();
            }
            *said += p.readAllStandardOutput() + p.readAllStandardError();
            return said->contains(text);
        };

        QProcess second;
        QVERIFY(start(second, QStringLiteral("wordfern"), {}));
        QVERIFY(second.waitForFinished(15000));
        const QByteArray secondSaid = second.readAllStandardError() + second.readAllStandardOutput();
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, secondSaid.constData());
        QVERIFY2(secondSaid.contains("已把它的窗口移到前面"), secondSaid.constData());
        QVERIFY2(!secondSaid.contains("ready"), secondSaid.constData()); // no window of its own
        QCOMPARE(first.process.state(), QProcess::Running);

        QProcess reader;
        QByteArray readerSaid;
        QVERIFY(start(reader, QStringLiteral("pebbledrill"), {}));
        QVERIFY2(waitFor(reader, "ready", &readerSaid), readerSaid.constData());
        reader.kill();
        reader.waitForFinished();

        ::kill(pid_t(first.process.processId()), SIGSTOP);
        QProcess third;
        QByteArray thirdSaid;
        QVERIFY(start(third, QStringLiteral("wordfern"), {QStringLiteral("--main")}));
        const bool taken = waitFor(third, "这个数据文件夹已在另一个 wordfern 中打开。", &thirdSaid);
        third.kill(); // its message box waits for the learner
        third.waitForFinished();
        ::kill(pid_t(first.process.processId()), SIGCONT);
        QVERIFY2(taken && !thirdSaid.contains("ready"), thirdSaid.constData());

        first.process.kill();
        first.process.waitForFinished();
        QProcess fourth;
        QByteArray fourthSaid;
        QVERIFY(start(fourth, QStringLiteral("wordfern"), {QStringLiteral("--main")}));
        const bool ready = waitFor(fourth, "ready", &fourthSaid);
        fourth.kill();
        fourth.waitForFinished();
        QVERIFY2(ready, fourthSaid.constData());
    }
};

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
