// The settings file: reading with defaults and the 255-byte cut, writes that keep every other
// byte, code page 936 text, and failures that are reported.
#include "core/base/codepage.h"
#include "core/base/settingsfile.h"
#include "support/oddfiles.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QDateTime>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::testing;

namespace {

// Text that code page 936 cannot hold gives a marker instead of partial bytes, so a mistake in a
// test string shows up in the comparison.
QByteArray gbk(const QString &text)
{
    bool ok = false;
    const QByteArray bytes = toCp936(text, &ok);
    return ok ? bytes : QByteArray("<not CP936>");
}

// Binary mode keeps CR, LF and the byte order mark as the rows spell them, which the byte
// comparisons depend on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The marker tells a file that is absent or cannot be opened from one that is there but empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each test builds a settings file in its own temporary folder, works on it through SettingsFile,
// StoredCourse or ProgramSettings, and then checks the values read, the message and often the
// exact bytes left on disk. Reads hand back the default when they fail, so the message is what
// tells a fallback from a good value. The later tests also change process limits and folder
// permissions and start a second process, and they undo this before they check results.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // Not even the setting folder exists here. That is the normal state of a first start, so the
    // defaults come back with no message.
    void missingFileGivesDefaults()
    {
        QTemporaryDir dir;
        const SettingsFile settings(dir.filePath(QStringLiteral("setting/system.ini")));
        QString problem;
        const StoredCourse course = StoredCourse::read(settings, &problem);
        QCOMPARE(course.key, QStringLiteral("dext1"));
        QCOMPARE(course.name, QStringLiteral("1"));
        QVERIFY(problem.isEmpty());
    }

    // Something other than a regular file at the settings' path (a FIFO would block the read for
    // good): read gives the defaults at once and says why, write refuses and leaves it in place.
    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("device") << "device";
    }
    // Both directions are tried on the same path, since a write that replaced the object by
    // renaming a new file over it would succeed and destroy it.
    void onlyARegularFileIsRead()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setting")));
        const QString path = dir.filePath(QStringLiteral("setting/system.ini"));
        // The kind column is passed on as it stands, so the row strings must be ones that
        // placeNonRegularFile knows.
        QVERIFY(placeNonRegularFile(kind, path));
        SettingsFile settings(path);
        QString problem;
        const StoredCourse course = StoredCourse::read(settings, &problem);
        QCOMPARE(course.key, QStringLiteral("dext1"));
        QVERIFY2(problem.contains(QStringLiteral("不是普通文件")), qPrintable(problem));
        QVERIFY(!settings.write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("dext2"), &problem));
        QVERIFY2(problem.contains(QStringLiteral("不是普通文件")), qPrintable(problem));
        // The path must still not be a regular file; this catches a write that reported failure
        // but replaced the object all the same.
        QVERIFY(!QFileInfo(path).isFile());
    }

    // read() passes dext1 as the default for all rows, so a row that expects dext1 is one where
    // the entry must not be found.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString study = QStringLiteral("study"), kecheng = QStringLiteral("kecheng");
        QTest::newRow("plain") << QByteArray("[study]\r\nkecheng=dext2\r\n") << study << kecheng << "dext2";
        QTest::newRow("letter case of names") << QByteArray("[STUDY]\r\nKeCheng=dext2\r\n") << study << kecheng << "dext2";
        // Blanks are dropped inside the section brackets, before the key and on both sides of the
        // value.
        QTest::newRow("blanks around names, '=' and value")
            << QByteArray("[ study ]\r\n  kecheng =  dext2  \r\n") << study << kecheng << "dext2";
        // The commented entries carry dext8 and dext9, so a wrong result shows which comment line
        // was taken for an entry.
        QTest::newRow("comment lines")
            << QByteArray("; kecheng=dext8\r\n[study]\r\n;kecheng=dext9\r\nkecheng=dext2\r\n") << study << kecheng << "dext2";
        QTest::newRow("LF line ends") << QByteArray("[study]\nkecheng=dext2\n") << study << kecheng << "dext2";
        QTest::newRow("no final newline") << QByteArray("[study]\r\nkecheng=dext2") << study << kecheng << "dext2";
        // Split at LF only, this file would be one long line and its second section would not be
        // found.
        QTest::newRow("CR-only line ends") << QByteArray("[setting]\rkechen=1\r[study]\rkecheng=dext2\r") << study << kecheng << "dext2";
        // The mark sits directly before the bracket; if it counted as part of the line, the first
        // section would be missed.
        QTest::newRow("UTF-8 byte order mark before the first section")
            << QByteArray("\xEF\xBB\xBF[study]\r\nkecheng=dext2\r\n") << study << kecheng << "dext2";
        QTest::newRow("same key in another section")
            << QByteArray("[setting]\r\nkecheng=dext9\r\n[study]\r\nkecheng=dext2") << study << kecheng << "dext2";
        // An entry that is present but empty gives an empty string, not the default.
        QTest::newRow("empty value") << QByteArray("[study]\r\nkecheng=\r\n") << study << kecheng << "";
        // kechen is the beginning of kecheng, so names must match as a whole and not by their
        // first letters.
        QTest::newRow("key missing") << QByteArray("[study]\r\nkechen=3\r\n") << study << kecheng << "dext1";
        QTest::newRow("section missing") << QByteArray("[setting]\r\nkecheng=dext2\r\n") << study << kecheng << "dext1";
        QTest::newRow("Chinese value in code page 936")
            << QByteArray("[setting]\r\nkechenmingcheng=" + gbk(QStringLiteral("新标日初级第1课")) + "\r\n")
            << QStringLiteral("setting") << QStringLiteral("kechenmingcheng") << QStringLiteral("新标日初级第1课");
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("system.ini"));
        QVERIFY(writeFile(path, file));
        const SettingsFile settings(path);
        QString problem;
        QCOMPARE(settings.read(section, key, QStringLiteral("dext1"), &problem), expected);
        QVERIFY(problem.isEmpty());
    }

    // A value longer than 255 bytes comes back cut at 255 bytes, or at 254 where byte 255 would be
    // the first half of a two-byte character.
    void longValueIsCut_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString han = QStringLiteral("课");
        QTest::newRow("ASCII") << QString(300, QLatin1Char('x')) << QString(255, QLatin1Char('x'));
        // 课 takes two bytes, so the value has 1 + 2 * 200 = 401 bytes, and the cut at 255 leaves
        // the a and (255 - 1) / 2 = 127 whole characters.
        QTest::newRow("cut lands on a character boundary")
            << QStringLiteral("a") + han.repeated(200) << QStringLiteral("a") + han.repeated(127);
        // Without the leading a, 127 characters fill 254 bytes and byte 255 would be the first
        // half of the 128th, so the cut moves back to 254.
        QTest::newRow("cut would split a character") << han.repeated(200) << han.repeated(127);
        // 1 + 2 * 127 = 255 bytes, the longest value that comes back unchanged.
        QTest::newRow("exactly 255 bytes stays whole")
            << QStringLiteral("a") + han.repeated(127) << QStringLiteral("a") + han.repeated(127);
    }

    void longValueIsCut()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        SettingsFile settings(dir.filePath(QStringLiteral("system.ini")));
        // Stored through write, so the test also requires that a value over the limit is accepted
        // for writing.
        QVERIFY(settings.write(QStringLiteral("setting"), QStringLiteral("kechenmingcheng"), value));
        QString problem;
        QCOMPARE(settings.read(QStringLiteral("setting"), QStringLiteral("kechenmingcheng"), QStringLiteral("1"), &problem),
                 expected);
        // The cut is normal behaviour and gives no message.
        QVERIFY(problem.isEmpty());
    }

    // Bytes that are not code page 936 give the default and a message; a good read gives none.
    void invalidBytesGiveDefault()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("system.ini"));
        QVERIFY(writeFile(path, QByteArray("[setting]\r\nkechenmingcheng=ab\x80\xff\r\n[study]\r\nkecheng=dext3\r\n")));
        const SettingsFile settings(path);
        // Three separate messages, so that the good read and the read at start cannot pass or fail
        // on text left from the first read.
        QString problem, goodRead, atStart;
        QCOMPARE(settings.read(QStringLiteral("setting"), QStringLiteral("kechenmingcheng"), QStringLiteral("1"), &problem),
                 QStringLiteral("1"));
        QVERIFY(problem.contains(QStringLiteral("kechenmingcheng")));
        // The bad bytes affect only their own entry; one in another section of the same file still
        // reads normally.
        QCOMPARE(settings.read(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("dext1"), &goodRead),
                 QStringLiteral("dext3"));
        QVERIFY(goodRead.isEmpty());
        // What both programs read at start carries the problem, for them to say.
        const StoredCourse course = StoredCourse::read(settings, &atStart);
        QCOMPARE(course.name, QStringLiteral("1"));
        QVERIFY(atStart.contains(QStringLiteral("kechenmingcheng")));
    }

    // A write changes one line (or adds one) and keeps every other byte.
    void writeKeepsOtherBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // Chinese text in a comment line: these bytes must pass through a write unchanged.
        const QByteArray comment = "; " + gbk(QStringLiteral("课程设置")) + "\r\n";
        // The section is matched without regard to letter case and its header stays [Study], but
        // the replaced line is written anew as key=value in the caller's spelling, without the old
        // blanks.
        QTest::newRow("replace an entry, keep comments, blanks and other sections")
            << QByteArray(comment + "[Study]\r\n  KECHENG = dext1 \r\nother = x \r\n\r\n[setting]\r\nkechen=3\r\n")
            << "study" << "kecheng" << "dext2"
            << QByteArray(comment + "[Study]\r\nkecheng=dext2\r\nother = x \r\n\r\n[setting]\r\nkechen=3\r\n");
        // The new line ends in LF like the rest of the file, and the unfinished last line stays
        // unfinished.
        QTest::newRow("replace in an LF file without final newline")
            << QByteArray("[study]\nkecheng=a\nz=1") << "study" << "kecheng" << "b" << QByteArray("[study]\nkecheng=b\nz=1");
        QTest::newRow("replace the last line without final newline")
            << QByteArray("[study]\r\nkecheng=a") << "study" << "kecheng" << "b" << QByteArray("[study]\r\nkecheng=b");
        // The entry goes directly after the section's last entry, so the blank line goes on
        // separating the two sections.
        QTest::newRow("add to a section, after its last entry, before the blank line")
            << QByteArray("[study]\r\nkecheng=a\r\n\r\n[setting]\r\nkechen=1\r\n") << "study" << "extra" << "1"
            << QByteArray("[study]\r\nkecheng=a\r\nextra=1\r\n\r\n[setting]\r\nkechen=1\r\n");
        // The old last line has to be ended first, or the new header would be joined to its value.
        // The added lines take the file's LF.
        QTest::newRow("add a section after a last line without newline")
            << QByteArray("[study]\nkecheng=a") << "setting" << "kechen" << "5"
            << QByteArray("[study]\nkecheng=a\n[setting]\nkechen=5\n");
        // The rest of the file uses CRLF, so only the missing LF is added to the lone CR.
        QTest::newRow("a last line ending in a lone CR is completed before the new section")
            << QByteArray("[study]\r\nkecheng=a\r") << "setting" << "kechen" << "5"
            << QByteArray("[study]\r\nkecheng=a\r\n[setting]\r\nkechen=5\r\n");
        // Here lines other than the changed one do change: each CR becomes CRLF. The last line had
        // no end and gets none.
        QTest::newRow("CR-only file: every line end completed")
            << QByteArray("[study]\rkecheng=a\r[setting]\rkechen=1") << "study" << "kecheng" << "b"
            << QByteArray("[study]\r\nkecheng=b\r\n[setting]\r\nkechen=1");
        QTest::newRow("byte order mark kept, its section found")
            << QByteArray("\xEF\xBB\xBF[study]\nkecheng=a\n") << "study" << "kecheng" << "b"
            << QByteArray("\xEF\xBB\xBF[study]\nkecheng=b\n");
        // A null array stands for no file at all; the file is then created with CRLF line ends.
        QTest::newRow("new file") << QByteArray() << "study" << "kecheng" << "dext2"
                                  << QByteArray("[study]\r\nkecheng=dext2\r\n");
        QTest::newRow("Chinese value written in code page 936")
            << QByteArray("[setting]\r\nkechen=1\r\n") << "setting" << "kechenmingcheng" << QStringLiteral("新标日")
            << QByteArray("[setting]\r\nkechen=1\r\nkechenmingcheng=" + gbk(QStringLiteral("新标日")) + "\r\n");
    }

    void writeKeepsOtherBytes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setting/system.ini"));
        // In the new file row even the setting folder is left out, so write has to create it.
        if (!before.isNull()) {
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setting")));
            QVERIFY(writeFile(path, before));
        }
        SettingsFile settings(path);
        QString problem;
        QVERIFY2(settings.write(section, key, value, &problem), qPrintable(problem));
        QCOMPARE(readFile(path), after);
        // The default is a question mark, a value no row uses, so an entry that was written but
        // cannot be found again shows up here.
        QCOMPARE(settings.read(section, key, QStringLiteral("?")), value);
    }

    // Confirming a course writes [study] kecheng, [setting] kechen, [setting] kechenmingcheng in
    // this order; a new start reads that course back.
    void storeCourseWritesThreeEntries()
    {
        QTemporaryDir dir;
        SettingsFile settings(dir.filePath(QStringLiteral("setting/system.ini")));
        QString problem;
        QVERIFY(storeCourse(settings, QStringLiteral("dext2"), QStringLiteral("2"), QStringLiteral("新标日初级 第2课"), &problem));
        QVERIFY(problem.isEmpty());
        QCOMPARE(readFile(settings.path()), QByteArray("[study]\r\nkecheng=dext2\r\n[setting]\r\nkechen=2\r\nkechenmingcheng="
                                                       + gbk(QStringLiteral("新标日初级 第2课")) + "\r\n"));
        // A second SettingsFile on the same path plays the new start, so nothing kept in the first
        // object can supply the answer.
        const StoredCourse course = StoredCourse::read(SettingsFile(settings.path()));
        QCOMPARE(course.key, QStringLiteral("dext2"));
        QCOMPARE(course.name, QStringLiteral("新标日初级 第2课"));
    }

    // Each program's own section: what is written is read back, clamped to the setters' range, in
    // a section of its own; the file's other entries keep their bytes, and an entry that is not a
    // number is left unset.
    void programSettingsRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<int>("cishu");
        QTest::addColumn<int>("miao");
        QTest::addColumn<int>("cishuRead");
        QTest::addColumn<int>("miaoRead");
        const QByteArray course = "[study]\r\nkecheng=dext2\r\n[setting]\r\nkechenmingcheng=" + gbk(QStringLiteral("第二课")) + "\r\n";
        QTest::newRow("no file") << QByteArray() << QPoint(10, 20) << 3 << 2 << 3 << 2;
        // A negative coordinate is kept as it is. 16 and 1 are ends of the ranges and come back
        // unchanged.
        QTest::newRow("course kept") << course << QPoint(-40, 700) << 16 << 1 << 16 << 1;
        // 40 comes back as 16 and 0 as 1: numbers outside the range are moved to its nearest end,
        // not dropped.
        QTest::newRow("out of range") << course << QPoint(0, 0) << 40 << 0 << 16 << 1;
        // The section already exists with a y that is not a number; the write must replace all of
        // its old entries, leaving no trace in the values read back.
        QTest::newRow("old values replaced") << course + "[pebbledrill]\r\nx=1\r\ny=oops\r\ncishu=9\r\n" << QPoint(5, 6) << 2 << 4 << 2 << 4;
    }
    void programSettingsRoundTrip()
    {
        QFETCH(QByteArray, before);
        QFETCH(QPoint, position);
        QFETCH(int, cishu);
        QFETCH(int, miao);
        QFETCH(int, cishuRead);
        QFETCH(int, miaoRead);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("system.ini"));
        if (!before.isEmpty())
            QVERIFY(writeFile(path, before));
        SettingsFile settings(path);
        const QString reader = QString::fromLatin1(ProgramSettings::ReaderSection);
        const QString trainer = QString::fromLatin1(ProgramSettings::TrainerSection);
        // No row gives the trainer's section any values, so every field must be unset. The same
        // check after the write shows that the reader's values went to the reader's section only.
        QCOMPARE(ProgramSettings::read(settings, trainer), ProgramSettings());

        ProgramSettings s;
        s.position = position;
        s.cishu = cishu;
        s.miao = miao;
        QString problem;
        QVERIFY2(s.write(settings, reader, &problem), qPrintable(problem));
        const ProgramSettings back = ProgramSettings::read(settings, reader, &problem);
        QVERIFY(problem.isEmpty());
        // The fields are optional, so comparing with a filled optional also fails when the entry
        // was left unset.
        QCOMPARE(back.position, std::optional<QPoint>(position));
        QCOMPARE(back.cishu, std::optional<int>(cishuRead));
        QCOMPARE(back.miao, std::optional<int>(miaoRead));
        QCOMPARE(ProgramSettings::read(settings, trainer), ProgramSettings()); // the other section untouched
        const QByteArray after = readFile(path);
        // In the rows that start with a course, the bytes up to [pebbledrill], or the whole old
        // file when that section is absent, must still open the new file.
        if (before.contains("kecheng"))
            QVERIFY(after.startsWith(before.left(before.indexOf("[pebbledrill]") < 0 ? before.size() : before.indexOf("[pebbledrill]"))));
        const StoredCourse stored = StoredCourse::read(settings);
        // Storing program settings must not create a course: with no file before, the default key
        // still comes back.
        QCOMPARE(stored.key, before.isEmpty() ? QStringLiteral("dext1") : QStringLiteral("dext2"));
    }

    // A failed write says so and leaves the file as it was.
    void failedWrites_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<bool>("folderIsAFile");
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("text code page 936 cannot hold") << QStringLiteral("ok 😀") << false << false << false;
        // Written as it is, this value would end its line early and start a second [study]
        // section, so it has to be refused.
        QTest::newRow("line break in the value") << QStringLiteral("a\r\n[study]") << false << false << false;
        QTest::newRow("folder cannot be created") << QStringLiteral("dext2") << false << true << false;
        QTest::newRow("read-only folder") << QStringLiteral("dext2") << true << false << false;
        // A file size limit makes the write itself fail, as a full disk does.
        QTest::newRow("write fails half way") << QStringLiteral("dext2") << false << false << true;
    }

    // All four causes share one check: write returns false with a message, system.ini keeps its
    // bytes, and no other file stays in the folder.
    void failedWrites()
    {
        QFETCH(QString, value);
        QFETCH(bool, readOnlyFolder);
        QFETCH(bool, folderIsAFile);
        QFETCH(bool, writeFails);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setting")));
        const QByteArray before = "[study]\r\nkecheng=dext1\r\n";
        QString path = dir.filePath(QStringLiteral("setting/system.ini"));
        QVERIFY(writeFile(path, before));
        // The path now runs through system.ini as if it were a folder, so the folders above the
        // target cannot be made.
        if (folderIsAFile)
            path = dir.filePath(QStringLiteral("setting/system.ini/setting/system.ini"));
        // The owner may still list and enter the folder but not create files in it. The file
        // itself stays writable, so the write fails only because it needs a new file beside the
        // old one.
        if (readOnlyFolder)
            QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("setting")), QFile::ReadOwner | QFile::ExeOwner));
        SettingsFile settings(path);
        struct rlimit saved = {};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (writeFails) {
            // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it
            // lets the write call return an error that can be reported.
            std::signal(SIGXFSZ, SIG_IGN);
            // 8 bytes are fewer than the 24 of the section line and entry to be written. The hard
            // limit is left alone, because an unprivileged process that lowered it could not raise
            // it again.
            const struct rlimit small = {8, saved.rlim_max};
            QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        }
        QString problem;
        const bool written = settings.write(QStringLiteral("study"), QStringLiteral("kecheng"), value, &problem);
        // Limit and permissions are put back before the first check. A failing QVERIFY returns at
        // once, and the test's own output and the removal of the temporary folder would otherwise
        // run into them.
        setrlimit(RLIMIT_FSIZE, &saved);
        QFile::setPermissions(dir.filePath(QStringLiteral("setting")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!written);
        QVERIFY(!problem.isEmpty());
        // Read from the original place, not from path, which one row has redirected.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("setting/system.ini"))), before);
        // Hidden files are listed too, so a temporary file left by the failed write is found
        // whatever its name.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("setting"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("system.ini")});
    }

    // Reading the course at start removes the temporary files of writes that were killed before
    // their rename: unlocked and older than a minute. A write under way (a process holding the lock
    // on its file) and a file just made keep theirs.
    void killedWritesAreCleanedUp()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setting")));
        const QString path = dir.filePath(QStringLiteral("setting/system.ini"));
        QVERIFY(writeFile(path, "[study]\r\nkecheng=dext3\r\n"));
        const QString abandoned = path + QStringLiteral(".tmp-999999-0");
        const QString writing = path + QStringLiteral(".tmp-999998-0");
        const QString fresh = path + QStringLiteral(".tmp-999997-0");
        const QString other = dir.filePath(QStringLiteral("setting/other.ini.tmp-999999-0"));
        for (const QString &file : {abandoned, writing, fresh, other}) {
            QVERIFY(writeFile(file, "[study]\r\n"));
            // Set back 120 seconds, twice the one minute limit, so age does not protect these
            // three. fresh keeps its present time.
            if (file != fresh) {
                QFile f(file);
                // setFileTime works only on an open file, and changing the time needs write
                // access.
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
            }
        }
        // Another process writing: it holds the lock until it is ended.
        int ready[2];
        // The pipe is the signal between the processes: the parent goes on only after the child
        // has its lock.
        QCOMPARE(::pipe(ready), 0);
        // The child calls nothing but system functions and leaves by _exit, so it does not run the
        // parent's destructors, which would delete the temporary folder.
        const pid_t writer = ::fork();
        if (writer == 0) {
            // The child opens the file itself after the fork, so the lock belongs to an open file
            // that the parent does not share.
            const int fd = ::open(QFile::encodeName(writing).constData(), O_RDWR);
            ::flock(fd, LOCK_EX);
            (void)!::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        QVERIFY(writer > 0);
        char c = 0;
        // Blocks until the child's byte arrives, which it sends after flock. Without this wait the
        // clean-up could run before the lock is held and remove the file.
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        ::close(ready[0]);
        ::close(ready[1]);

        // This one call both cleans up and reads the course. The child is killed only afterwards,
        // since its lock goes away with it.
        QCOMPARE(StoredCourse::read(SettingsFile(path)).key, QStringLiteral("dext3"));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        QStringList left = QDir(dir.filePath(QStringLiteral("setting"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // Sorted by name: other.ini's file, system.ini, then the ones ending in 999997-0 and
        // 999998-0. Only abandoned, with 999999-0, is gone.
        QCOMPARE(left, (QStringList{QFileInfo(other).fileName(), QStringLiteral("system.ini"), QFileInfo(fresh).fileName(),
                                    QFileInfo(writing).fileName()}));
    }
};

// Run by the superuser, as nobody: permissions do not stop the superuser.
int main(int argc, char *argv[])
{
    // The usual test macro would leave no place for this wrapper, so main is written out. The
    // application and the test object are created inside the callback, and its result is the
    // number of failed tests from qExec.
    return wf::testing::runUnprivileged("settingsfile", [&] {
        QCoreApplication app(argc, argv);
        TestSettingsFile test;
        return QTest::qExec(&test, argc, argv);
    });
}
#include "tst_settingsfile.moc"
