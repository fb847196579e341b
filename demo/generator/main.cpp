// wf_demogen: writes the demo data tree into a program folder.
//   wf_demogen --source <demo folder> --out <program folder> [--work <scratch folder>]
// The demo folder holds courses/ (the word lists) and help/ (the help page).
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include "artwork.h"
#include "core/base/datatree.h"
#include "core/base/settingsfile.h"
#include "coursesource.h"
#include "lessonfiles.h"
#include "sounds.h"
#include "tools.h"

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

int fail(const QString &message)
{
    QTextStream(stderr) << "wf_demogen: " << message << Qt::endl;
    return 1;
}

bool copyFile(const QString &from, const QString &to, QString *error)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    if (QFile::copy(from, to))
        return true;
    *error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // A build machine often has no session; a private runtime folder keeps Qt from warning about it.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv); // fonts for the pictures
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption sourceOpt(QStringLiteral("source"), QStringLiteral("demo source folder"), QStringLiteral("dir"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("program folder to fill"), QStringLiteral("dir"));
    const QCommandLineOption workOpt(QStringLiteral("work"), QStringLiteral("scratch folder"), QStringLiteral("dir"));
    parser.addOptions({sourceOpt, outOpt, workOpt});
    parser.process(app);
    if (!parser.isSet(sourceOpt) || !parser.isSet(outOpt))
        return fail(QStringLiteral("--source and --out are required"));

    QElapsedTimer clock;
    clock.start();
    const QString source = parser.value(sourceOpt);
    const wf::DataTree tree(QDir(parser.value(outOpt)).absolutePath());
    const QString work = parser.isSet(workOpt) ? parser.value(workOpt) : tree.path(QStringLiteral(".demo-work"));
    QString error;

    QList<demo::Course> courses;
    if (!demo::readCourses(source + QStringLiteral("/courses"), &courses, &error) || !demo::haveTools(&error))
        return fail(error);

    const QString music = tree.path(QStringLiteral("music"));
    QDir().mkpath(music);
    QDir().mkpath(tree.path(QStringLiteral("setting")));
    if (!demo::makeEffectSounds(music, &error))
        return fail(error);

    for (demo::Course &c : courses) {
        QList<demo::Entry *> entries;
        for (demo::Entry &e : c.words)
            entries << &e;
        for (demo::Entry &e : c.text)
            entries << &e;
        const QString scratch = work + QLatin1Char('/') + c.key;
        if (!demo::makeRecording(entries, tree.recording(c.key).value(), scratch, &error))
            return fail(error);
        QDir(scratch).removeRecursively();
        out() << "demo course " << c.key << " (" << c.name << "): " << c.words.size() << " words, "
              << c.text.size() << " text lines, recording " << entries.last()->end + 1 << " s" << Qt::endl;
    }

    if (!demo::writeWordDatabase(tree.wordDatabase(), courses, &error)
        || !demo::writePracticeDatabase(tree.practiceDatabase(), courses, &error)
        || !demo::drawArtwork(tree, &error)
        || !copyFile(source + QStringLiteral("/help/index.html"), tree.path(QStringLiteral("help/index.html")), &error))
        return fail(error);

    // A fresh tree opens on its first course, under its name. A course the learner chose since the
    // tree was first written is kept.
    wf::SettingsFile settings(tree.settingsFile());
    if (settings.read(QStringLiteral("study"), QStringLiteral("kecheng"), QString()).isEmpty()
        && !wf::storeCourse(settings, courses.first().key, courses.first().time, courses.first().name, &error))
        return fail(error);

    QDir().rmdir(work); // only when empty: nothing else of the folder is touched
    out() << "demo data tree written to " << QDir::toNativeSeparators(tree.root()) << " in "
          << clock.elapsed() << " ms" << Qt::endl;
    return 0;
}
