/*
 * Turns a program's arguments into a CommandLine and carries out two modes that need no window:
 * the database import and the list of due words. parseCommandLine registers the options, parses
 * them and either returns early with exitNow set or fills in the fields for the caller to act on.
 * The speech modes return before a data root is chosen, so dataRoot is empty for them. runImport
 * and runDue each take a data root, write results to stdout and problems through printError, and
 * return the process exit code.
 */
#include "startup/commandline.h"
#include "core/base/datatree.h"
#include "core/base/errors.h"
#include "core/base/settingsfile.h"
#include "core/import/legacyimport.h"
#include "core/daily/coursewords.h"
#include "core/daily/memoryview.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

namespace wf {

namespace {

// A null valueName becomes an empty string, which is how Qt marks a plain switch that takes no
// value. Names are read as Latin-1, descriptions as UTF-8.
QCommandLineOption option(const char *name, const char *description, const char *valueName = nullptr,
                          const char *defaultValue = nullptr)
{
    return QCommandLineOption(QStringList{QString::fromLatin1(name)}, QString::fromUtf8(description),
                              valueName ? QString::fromLatin1(valueName) : QString(),
                              defaultValue ? QString::fromLatin1(defaultValue) : QString());
}

// The options of both programs; those after `main` are the trainer's alone.
struct Options
{
    QCommandLineOption data = option("data", "Use the data tree in <dir> (default: $WORDFERN_DATA, else the program's folder, else ~/.local/share/wordfern).", "dir");
    QCommandLineOption import = option("import", "Import the data tree's Access database files into SQLite, then exit.");
    QCommandLineOption main = option("main", "Open the main window at once, skipping the start screen.");
    QCommandLineOption makeCourse = option("make-course", "Make a course from [AUDIO] and --words or --cues (with no AUDIO the words are spoken by the speech synthesizer), print its rows, then exit.");
    QCommandLineOption words = option("words", "With --make-course: a word list (TSV, CSV, one word a line, KVTML 2).", "file");
    QCommandLineOption cues = option("cues", "With --make-course: a file with times (SubRip, WebVTT, LRC, Audacity labels).", "file");
    QCommandLineOption name = option("name", "With --make-course: the course name.", "name");
    QCommandLineOption key = option("key", "With --make-course: the course key (default: proposed from the name).", "key");
    // The default "1" lets a request without --list pass the check in makeCourse, which accepts
    // only "1" or "2".
    QCommandLineOption list = option("list", "With --make-course: the course list, 1 or 2 (default 1).", "1|2", "1");
    QCommandLineOption acceptDoubtful = option("accept-doubtful", "With --make-course: save even when some words' places in the recording are doubtful.");
    QCommandLineOption due = option("due", "Print every reviewed word's memory and due date (tab separated), then exit.");
    QCommandLineOption at = option("at", "With --due: the time to print for, in Unix seconds (default: now).", "unixtime");
    QCommandLineOption accent = option("accent", "Read lines \"word<TAB>reading\" on standard input and print each word's reading, accent type and mora count, then exit.");
    QCommandLineOption pitch = option("pitch", "Print the pitch of <file> every 10 ms (seconds<TAB>Hz, 0 where unvoiced), then exit.", "file");
    QCommandLineOption from = option("from", "With --pitch: the start in seconds.", "s");
    QCommandLineOption to = option("to", "With --pitch: the end in seconds.", "s");
    QCommandLineOption compare = option("compare", "Print how closely the pitch of ATTEMPT follows MODEL (0-100), then exit.");

    // The shared options are added first and the trainer's only on request, so the other program
    // rejects them as unknown. Qt warns when asked about an option that was never added, so the
    // trainer's options may be queried only when `trainer` is true.
    void addTo(QCommandLineParser &parser, bool trainer) const
    {
        parser.addOption(data);
        parser.addOption(import);
        if (!trainer)
            return;
        parser.addOptions({accent, pitch, from, to, compare});
        parser.addOption(main);
        parser.addOptions({makeCourse, words, cues, name, key, list, acceptDoubtful});
        parser.addPositionalArgument(QStringLiteral("AUDIO"), QStringLiteral("With --make-course: the recording."), QStringLiteral("[AUDIO]"));
        parser.addOption(due);
        parser.addOption(at);
    }
};

// One trailing newline, such as help text ends with, is dropped before printing. An empty message
// prints nothing, which suits --help and --version, whose text is already on stdout. The other
// fields keep their defaults, so a caller has to look at exitNow before using them.
CommandLine exitWith(int code, const QString &message = {})
{
    if (!message.isEmpty())
        printError(message.endsWith(QLatin1Char('\n')) ? message.chopped(1) : message);
    CommandLine cl;
    cl.exitNow = true;
    cl.exitCode = code;
    return cl;
}

// Why the trainer's options do not go together (with the help where it helps); empty when they do.
// Takes --due and --at into *cl.
QString trainerMisuse(const QCommandLineParser &parser, const Options &o, CommandLine *cl)
{
    // --make-course takes one positional argument, --compare two, anything else none;
    // --make-course wins when both are given. With `--compare a b c` the size 3 exceeds 2, and
    // at(2) names "c" as the unexpected one. Only an excess is refused; a shorter list goes on as
    // given.
    const qsizetype positionalAllowed = parser.isSet(o.makeCourse) ? 1 : parser.isSet(o.compare) ? 2 : 0;
    if (parser.positionalArguments().size() > positionalAllowed)
        return QStringLiteral("Unexpected argument: ") + parser.positionalArguments().at(positionalAllowed) + QLatin1Char('\n') +
               parser.helpText();
    cl->dueOnly = parser.isSet(o.due);
    if (parser.isSet(o.at)) {
        bool ok = false;
        // toLongLong clears ok for text that is not a whole number, and isReviewTime then limits
        // the range. A bad value still lands in dueAt, but the caller drops this CommandLine when
        // a message comes back.
        cl->dueAt = parser.value(o.at).toLongLong(&ok);
        ok = ok && isReviewTime(cl->dueAt);
        if (!ok)
            return QStringLiteral("--at needs a time in Unix seconds from 0 to 253402300799 (years 1970 to 9999), such as 1767225600");
        if (!cl->dueOnly)
            return QStringLiteral("--at goes with --due");
    }
    if ((parser.isSet(o.from) || parser.isSet(o.to)) && !parser.isSet(o.pitch))
        return QStringLiteral("--from and --to go with --pitch");
    return {};
}

// --accent, --pitch and --compare are answered by the pitch helper, with the arguments as given.
QStringList speechMode(const QCommandLineParser &parser, const Options &o)
{
    // --compare comes before --accent, and --accent before --pitch, when several are given. An
    // empty result means that no speech mode was asked for, and parseCommandLine relies on that to
    // go on.
    QStringList mode;
    if (parser.isSet(o.compare))
        mode = QStringList{QStringLiteral("--compare")} + parser.positionalArguments();
    else if (parser.isSet(o.accent))
        mode = {QStringLiteral("--accent")};
    else if (parser.isSet(o.pitch))
        mode = {QStringLiteral("--pitch"), parser.value(o.pitch)};
    else
        return {};
    // The bounds are rebuilt as separate arguments: `--pitch a.wav --from 1.5` becomes "--pitch",
    // "a.wav", "--from", "1.5". Their values stay text and are not checked as numbers here.
    for (const QCommandLineOption *bound : {&o.from, &o.to})
        if (parser.isSet(*bound))
            mode << QStringLiteral("--") + bound->names().front() << parser.value(*bound);
    return mode;
}

// Only copies the values; runMakeCourse does the checking. value(0) yields an empty string when no
// AUDIO was given, and that later selects the speech synthesizer.
MakeCourseRequest courseRequest(const QCommandLineParser &parser, const Options &o)
{
    MakeCourseRequest course;
    course.audio = parser.positionalArguments().value(0);
    course.words = parser.value(o.words);
    course.cues = parser.value(o.cues);
    course.name = parser.value(o.name);
    course.key = parser.value(o.key);
    course.list = parser.value(o.list);
    course.acceptDoubtful = parser.isSet(o.acceptDoubtful);
    return course;
}

} // namespace

CommandLine parseCommandLine(const QCoreApplication &app, const QString &description, bool trainer)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const Options o;
    o.addTo(parser, trainer);
    // parse() reports a failure, where process() would end the program itself; that is why help
    // and version are handled by hand below. An unknown option is found first, so it gives exit
    // code 2 even beside --help.
    if (!parser.parse(app.arguments()))
        return exitWith(2, parser.errorText() + QLatin1Char('\n') + parser.helpText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return exitWith(0);
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << app.applicationName() << ' ' << app.applicationVersion() << '\n';
        return exitWith(0);
    }
    CommandLine cl;
    // Set before trainerMisuse runs, which overwrites it when --at is given.
    cl.dueAt = QDateTime::currentSecsSinceEpoch();
    if (!trainer && !parser.positionalArguments().isEmpty())
        return exitWith(2, QStringLiteral("Unexpected argument: ") + parser.positionalArguments().front() + QLatin1Char('\n') +
                               parser.helpText());
    if (trainer) {
        if (const QString misuse = trainerMisuse(parser, o, &cl); !misuse.isEmpty())
            return exitWith(2, misuse);
        cl.makeCourse = parser.isSet(o.makeCourse);
        cl.speechMode = speechMode(parser, o);
        // The speech modes leave here, before prepareRoot is called, with dataRoot, mainAtOnce,
        // importOnly and course at their defaults.
        if (!cl.speechMode.isEmpty())
            return cl;
        cl.mainAtOnce = parser.isSet(o.main);
        if (cl.makeCourse)
            cl.course = courseRequest(parser, o);
    }
    // The value is empty when --data is absent, and prepareRoot then has to find the root. Help,
    // version, misuse and the speech modes have all returned by now.
    cl.dataRoot = DataTree::prepareRoot(parser.value(o.data));
    cl.importOnly = parser.isSet(o.import);
    return cl;
}

// Each file is handled by itself: a failure is counted and the next file still gets its turn. The
// result is 1 however many failed.
int runImport(const QString &dataRoot)
{
    const DataTree tree(dataRoot);
    QTextStream out(stdout);
    int failures = 0;
    for (const QString &file : {tree.wordDatabase(), tree.practiceDatabase()}) {
        const QString shown = QDir::toNativeSeparators(file);
        const DbFormat format = detectFormat(file);
        if (format == DbFormat::Sqlite) {
            out << shown << ": SQLite, nothing to import\n";
            continue;
        }
        // An up-to-date copy is not imported again, but the doubts recorded with it are repeated
        // on every run.
        if (format == DbFormat::Access && importedCopyState(file) == CopyState::Current) {
            out << shown << ": already imported into " << QDir::toNativeSeparators(importedCopyPath(file)) << "\n";
            const QString doubts = importDoubtsMessage(file, readImportDoubts(importedCopyPath(file)));
            if (!doubts.isEmpty())
                out << doubts << "\n";
            continue;
        }
        QString error;
        QList<ImportDoubt> doubts;
        // -1 differs from every real percentage, so 0% is printed too. If it is still -1 after the
        // call, no progress line was begun and none has to be ended.
        int lastPercent = -1;
        const std::optional<QString> working = workingDatabase(
            file,
            [&](const QString &table, qint64 done, qint64 total) {
                // An empty total counts as finished, which avoids a division by zero; 50 of 200
                // rows gives 25. Output happens only when the whole percentage changes, so the
                // callback may come for every row without flooding the terminal.
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (percent != lastPercent) {
                    lastPercent = percent;
                    // The carriage return rewrites the same terminal line, and the trailing spaces
                    // cover the remains of a slightly longer table name. Without a newline the
                    // text needs the explicit flush to appear.
                    out << "\r" << shown << ": " << percent << "% (" << table << ")    ";
                    out.flush();
                }
            },
            &error, &doubts);
        if (lastPercent >= 0)
            out << "\n";
        // A returned path alone does not prove success, since it may be an older copy. The copy's
        // state is therefore asked again after the import, and only for Access files.
        if (!working) {
            printError(shown + QStringLiteral(": ") + error);
            ++failures;
        } else if (format == DbFormat::Access && importedCopyState(file) != CopyState::Current) {
            // The import failed; the programs go on working on the older copy.
            printError(shown + QStringLiteral(": ") + (error.isEmpty() ? QStringLiteral("没有导入。") : error) +
                       QStringLiteral(" 仍在使用以前导入的副本 %1。").arg(QDir::toNativeSeparators(*working)));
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

// Only an unreadable history ends with 1. A problem from opening the view is printed and the run
// goes on, and a word no longer held by its course is still listed.
int runDue(const QString &dataRoot, qint64 at)
{
    const DataTree tree(dataRoot);
    QTextStream out(stdout);
    QString problem;
    MemoryView view(tree, &problem);
    if (!problem.isEmpty())
        printError(problem);
    QString error;
    const std::vector<WordMemory> *memory = view.memory(&error);
    if (!memory) {
        printError(error);
        return 1;
    }
    // No count, or a count of zero, prints nothing and leaves the exit code alone.
    if (const std::optional<int> ignored = view.ignoredReviews(&error); ignored && *ignored > 0)
        printError(QStringLiteral("忽略了 %1 条时间不在 1970 到 9999 年之间的复习记录").arg(*ignored));
    HeldWords held(tree.wordDatabase());
    // Fixed notation keeps the columns uniform: 0.5 prints as 0.5000, and large or tiny values
    // never switch to an exponent.
    auto fixed = [](double v) { return QString::number(v, 'f', 4); };
    for (const WordMemory &m : *memory) {
        // Of these columns only retrievability depends on `at`. The due moment is first mapped to
        // the learner's day and then to a date, so it can differ from the calendar date of the
        // same instant.
        out << m.course << '\t' << m.word << '\t' << fixed(m.state.stability) << '\t' << fixed(m.state.difficulty) << '\t'
            << fixed(view.retrievability(m, at)) << '\t'
            << ReviewDays::dateOf(view.days().dayOf(m.due)).toString(QStringLiteral("yyyy-MM-dd"));
        // The seventh field is appended only here, so readers of the output must accept lines of
        // six or seven fields.
        if (!held.holds(m.course, m.word))
            out << '\t' << OrphanMark;
        out << '\n';
    }
    out.flush();
    return 0;
}

} // namespace wf
