#include "startup/commandline.h"
#include "core/base/datatree.h"
#include "core/base/settingsfile.h"
#include "core/import/legacyimport.h"
#include "core/daily/coursewords.h"
#include "core/review/reviewlog.h"
#include "core/review/reviewsettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

namespace wf {

CommandLine parseCommandLine(const QCoreApplication &app, const QString &description, bool trainer)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption data(QStringList{QStringLiteral("data")},
                                  QStringLiteral("Use the data tree in <dir> (default: $WORDFERN_DATA, else the program's folder, else ~/.local/share/wordfern)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption import(QStringList{QStringLiteral("import")},
                                    QStringLiteral("Import the data tree's Access database files into SQLite, then exit."));
    const QCommandLineOption mainAtOnce(QStringList{QStringLiteral("main")},
                                        QStringLiteral("Open the main window at once, skipping the start screen."));
    const QCommandLineOption makeCourse(QStringList{QStringLiteral("make-course")},
                                        QStringLiteral("Make a course from [AUDIO] and --words or --cues (with no AUDIO the words are spoken by the speech synthesizer), print its rows, then exit."));
    const QCommandLineOption words(QStringList{QStringLiteral("words")},
                                   QStringLiteral("With --make-course: a word list (TSV, CSV, one word a line, KVTML 2)."), QStringLiteral("file"));
    const QCommandLineOption cues(QStringList{QStringLiteral("cues")},
                                  QStringLiteral("With --make-course: a file with times (SubRip, WebVTT, LRC, Audacity labels)."), QStringLiteral("file"));
    const QCommandLineOption name(QStringList{QStringLiteral("name")}, QStringLiteral("With --make-course: the course name."), QStringLiteral("name"));
    const QCommandLineOption key(QStringList{QStringLiteral("key")},
                                 QStringLiteral("With --make-course: the course key (default: proposed from the name)."), QStringLiteral("key"));
    const QCommandLineOption list(QStringList{QStringLiteral("list")},
                                  QStringLiteral("With --make-course: the course list, 1 or 2 (default 1)."), QStringLiteral("1|2"),
                                  QStringLiteral("1"));
    const QCommandLineOption acceptDoubtful(QStringList{QStringLiteral("accept-doubtful")},
                                            QStringLiteral("With --make-course: save even when some words' places in the recording are doubtful."));
    const QCommandLineOption due(QStringList{QStringLiteral("due")},
                                 QStringLiteral("Print every reviewed word's memory and due date (tab separated), then exit."));
    const QCommandLineOption at(QStringList{QStringLiteral("at")},
                                QStringLiteral("With --due: the time to print for, in Unix seconds (default: now)."),
                                QStringLiteral("unixtime"));
    const QCommandLineOption accent(QStringList{QStringLiteral("accent")},
                                    QStringLiteral("Read lines \"word<TAB>reading\" on standard input and print each word's reading, accent type and mora count, then exit."));
    const QCommandLineOption pitch(QStringList{QStringLiteral("pitch")},
                                   QStringLiteral("Print the pitch of <file> every 10 ms (seconds<TAB>Hz, 0 where unvoiced), then exit."), QStringLiteral("file"));
    const QCommandLineOption from(QStringList{QStringLiteral("from")}, QStringLiteral("With --pitch: the start in seconds."), QStringLiteral("s"));
    const QCommandLineOption to(QStringList{QStringLiteral("to")}, QStringLiteral("With --pitch: the end in seconds."), QStringLiteral("s"));
    const QCommandLineOption compare(QStringList{QStringLiteral("compare")},
                                     QStringLiteral("Print how closely the pitch of ATTEMPT follows MODEL (0-100), then exit."));
    parser.addOption(data);
    parser.addOption(import);
    if (trainer) {
        parser.addOptions({accent, pitch, from, to, compare});
        parser.addOption(mainAtOnce);
        parser.addOptions({makeCourse, words, cues, name, key, list, acceptDoubtful});
        parser.addPositionalArgument(QStringLiteral("AUDIO"), QStringLiteral("With --make-course: the recording."), QStringLiteral("[AUDIO]"));
        parser.addOption(due);
        parser.addOption(at);
    }

    CommandLine cl;
    QTextStream err(stderr);
    if (!parser.parse(app.arguments())) {
        err << parser.errorText() << "\n" << parser.helpText();
        cl.exitNow = true;
        cl.exitCode = 2;
        return cl;
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        cl.exitNow = true;
        return cl;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << app.applicationName() << ' ' << app.applicationVersion() << '\n';
        cl.exitNow = true;
        return cl;
    }
    cl.makeCourse = trainer && parser.isSet(makeCourse);
    const bool comparing = trainer && parser.isSet(compare);
    const qsizetype positionalAllowed = cl.makeCourse ? 1 : comparing ? 2 : 0;
    if (parser.positionalArguments().size() > positionalAllowed) {
        err << "Unexpected argument: " << parser.positionalArguments().at(positionalAllowed) << "\n" << parser.helpText();
        cl.exitNow = true;
        cl.exitCode = 2;
        return cl;
    }
    cl.dueOnly = trainer && parser.isSet(due);
    cl.dueAt = QDateTime::currentSecsSinceEpoch();
    if (trainer && parser.isSet(at)) {
        bool ok = false;
        cl.dueAt = parser.value(at).toLongLong(&ok);
        ok = ok && isReviewTime(cl.dueAt);
        if (!ok || !cl.dueOnly) {
            err << (ok ? "--at goes with --due"
                       : "--at needs a time in Unix seconds from 0 to 253402300799 (years 1970 to 9999), such as 1767225600")
                << "\n";
            cl.exitNow = true;
            cl.exitCode = 2;
            return cl;
        }
    }
    if (trainer && (parser.isSet(from) || parser.isSet(to)) && !parser.isSet(pitch)) {
        err << "--from and --to go with --pitch\n";
        cl.exitNow = true;
        cl.exitCode = 2;
        return cl;
    }
    if (trainer && (parser.isSet(accent) || parser.isSet(pitch) || comparing)) {
        // Answered by the pitch helper, with the arguments as given.
        if (comparing)
            cl.speechMode = QStringList{QStringLiteral("--compare")} + parser.positionalArguments();
        else if (parser.isSet(accent))
            cl.speechMode = {QStringLiteral("--accent")};
        else
            cl.speechMode = {QStringLiteral("--pitch"), parser.value(pitch)};
        for (const QCommandLineOption *bound : {&from, &to})
            if (parser.isSet(*bound))
                cl.speechMode << QStringLiteral("--") + bound->names().front() << parser.value(*bound);
        return cl;
    }
    cl.dataRoot = DataTree::prepareRoot(parser.value(data));
    cl.importOnly = parser.isSet(import);
    cl.mainAtOnce = trainer && parser.isSet(mainAtOnce);
    if (cl.makeCourse) {
        cl.course.audio = parser.positionalArguments().value(0);
        cl.course.words = parser.value(words);
        cl.course.cues = parser.value(cues);
        cl.course.name = parser.value(name);
        cl.course.key = parser.value(key);
        cl.course.list = parser.value(list);
        cl.course.acceptDoubtful = parser.isSet(acceptDoubtful);
    }
    return cl;
}

int runImport(const QString &dataRoot)
{
    const DataTree tree(dataRoot);
    QTextStream out(stdout);
    QTextStream err(stderr);
    int failures = 0;
    for (const QString &file : {tree.wordDatabase(), tree.practiceDatabase()}) {
        const QString shown = QDir::toNativeSeparators(file);
        const DbFormat format = detectFormat(file);
        if (format == DbFormat::Sqlite) {
            out << shown << ": SQLite, nothing to import\n";
            continue;
        }
        if (format == DbFormat::Access && importedCopyState(file) == CopyState::Current) {
            out << shown << ": already imported into " << QDir::toNativeSeparators(importedCopyPath(file)) << "\n";
            const QString doubts = importDoubtsMessage(file, readImportDoubts(importedCopyPath(file)));
            if (!doubts.isEmpty())
                out << doubts << "\n";
            continue;
        }
        QString error;
        QList<ImportDoubt> doubts;
        int lastPercent = -1;
        const std::optional<QString> working = workingDatabase(
            file,
            [&](const QString &table, qint64 done, qint64 total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (percent != lastPercent) {
                    lastPercent = percent;
                    out << "\r" << shown << ": " << percent << "% (" << table << ")    ";
                    out.flush();
                }
            },
            &error, &doubts);
        if (lastPercent >= 0)
            out << "\n";
        if (!working) {
            err << shown << ": " << error << "\n";
            ++failures;
        } else if (format == DbFormat::Access && importedCopyState(file) != CopyState::Current) {
            // The import failed; the programs go on working on the older copy.
            err << shown << ": " << (error.isEmpty() ? QStringLiteral("没有导入。") : error) << " "
                << QStringLiteral("仍在使用以前导入的副本 %1。").arg(QDir::toNativeSeparators(*working)) << "\n";
            ++failures;
        } else {
            out << shown << ": imported into " << QDir::toNativeSeparators(*working) << "\n";
            if (!doubts.isEmpty())
                out << importDoubtsMessage(file, doubts) << "\n";
        }
    }
    out.flush();
    return failures ? 1 : 0;
}

int runDue(const QString &dataRoot, qint64 at)
{
    const DataTree tree(dataRoot);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString problem;
    const ReviewSettings settings = ReviewSettings::read(SettingsFile(tree.settingsFile()), &problem);
    if (!problem.isEmpty())
        err << problem << "\n";
    QString error;
    ReviewLog log(tree.historyDatabase());
    const std::optional<std::vector<WordMemory>> memory = log.memory(settings.parameters, settings.retention, settings.days(), &error);
    if (!memory) {
        err << error << "\n";
        return 1;
    }
    if (const std::optional<int> ignored = log.ignoredReviews(&error); ignored && *ignored > 0)
        err << QStringLiteral("忽略了 %1 条时间不在 1970 到 9999 年之间的复习记录").arg(*ignored) << "\n";
    const ReviewDays reviewDays = settings.days();
    HeldWords held(tree.wordDatabase());
    auto fixed = [](double v) { return QString::number(v, 'f', 4); };
    for (const WordMemory &m : *memory) {
        const double days = double(std::max<qint64>(reviewDays.elapsed(m.lastReview, at), 0));
        out << m.course << '\t' << m.word << '\t' << fixed(m.state.stability) << '\t' << fixed(m.state.difficulty) << '\t'
            << fixed(retrievability(settings.parameters, m.state.stability, days)) << '\t'
            << ReviewDays::dateOf(reviewDays.dayOf(m.due)).toString(QStringLiteral("yyyy-MM-dd"));
        if (!held.holds(m.course, m.word))
            out << '\t' << OrphanMark;
        out << '\n';
    }
    out.flush();
    return 0;
}

} // namespace wf
