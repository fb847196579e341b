// The [review] settings: read with their defaults and ranges, written without touching the other
// entries of the file.
#include "core/base/settingsfile.h"
#include "core/review/reviewsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace wf;

namespace {

// Opened without QIODevice::Text, so the CRLF and LF ends in the rows reach the disk exactly as
// written. A short write counts as a failure.
bool writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 21 values, each written the way parametersText prints it: read() compares the printed text with
// these bytes, so 0.30 in place of 0.3 would fail there.
const QByteArray Fitted = "0.3,1.1,2.5,9,6,0.9,3,0.01,1.9,0.2,0.8,1.5,0.07,0.3,1.7,0.6,1.9,0.5,0.1,0.07,0.2";

} // namespace

// The tests put the bytes of an ini file in a temporary folder of their own, go through
// SettingsFile and ReviewSettings, and check either the values or the file's bytes. Qt Test runs
// read and dayStarts once for each row of the _data slot of the same name.
class TestReviewSettings : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("retention");
        QTest::addColumn<int>("newPerDay");
        QTest::addColumn<bool>("defaultParameters");
        QTest::addColumn<QString>("problem"); // the entry named in the error; empty: none
        QTest::newRow("no section") << QByteArray("[study]\r\nkecheng=dext1\r\n") << 0.9 << 20 << true << "";
        QTest::newRow("all set") << "[review]\r\nparameters=" + Fitted + "\r\nretention=0.85\r\nnewPerDay=5\r\n" << 0.85 << 5 << false << "";
        // Both ends belong to their ranges: 0.97 is the highest retention accepted here, and 0 new
        // words a day is a valid setting, not a missing one.
        QTest::newRow("range ends") << QByteArray("[review]\nretention=0.97\nnewPerDay=0\n") << 0.97 << 0 << true << "";
        // A value outside its range falls back to the default 0.9; it is not moved to the nearest
        // end.
        QTest::newRow("retention too low") << QByteArray("[review]\nretention=0.5\n") << 0.9 << 20 << true << "retention";
        QTest::newRow("retention too high") << QByteArray("[review]\nretention=0.99\n") << 0.9 << 20 << true << "retention";
        QTest::newRow("not a number") << QByteArray("[review]\nnewPerDay=many\n") << 0.9 << 20 << true << "newPerDay";
        // One value short of 21: the whole list is dropped, with no default filled in for the last
        // place.
        QTest::newRow("20 parameters") << QByteArray("[review]\nparameters=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n")
                                       << 0.9 << 20 << true << "parameters";
        // w20 (the decay) below 0.1
        QTest::newRow("parameter out of range")
            << QByteArray("[review]\nparameters=0.3,1.1,2.5,9,6,0.9,3,0.01,1.9,0.2,0.8,1.5,0.07,0.3,1.7,0.6,1.9,0.5,0.1,0.07,0.01\n")
            << 0.9 << 20 << true << "parameters";
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, retention);
        QFETCH(int, newPerDay);
        QFETCH(bool, defaultParameters);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("system.ini"));
        QVERIFY(writeBytes(path, file));
        QString error;
        const ReviewSettings s = ReviewSettings::read(SettingsFile(path), &error);
        QCOMPARE(s.retention, retention);
        QCOMPARE(s.newPerDay, newPerDay);
        QCOMPARE(s.parameters == defaultFsrsParameters(), defaultParameters);
        // The flag only says that the list is not the default one; the text comparison shows that
        // all 21 values arrived in order.
        if (!defaultParameters)
            QCOMPARE(parametersText(s.parameters).toLatin1(), Fitted);
        // Rows without a problem need an empty message, so a warning about a good entry fails too.
        QVERIFY2(problem.isEmpty() ? error.isEmpty() : error.contains(problem), qPrintable(error));
    }

    // [review] dayStarts: the hour the learner's day begins, 0 to 23, 4 when missing or not valid.
    void dayStarts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("said");
        QTest::newRow("missing") << QByteArray("[review]\nretention=0.85\n") << 4 << false;
        QTest::newRow("midnight") << QByteArray("[review]\ndayStarts=0\n") << 0 << false;
        QTest::newRow("23") << QByteArray("[review]\ndayStarts=23\n") << 23 << false;
        QTest::newRow("24") << QByteArray("[review]\ndayStarts=24\n") << 4 << true;
        QTest::newRow("negative") << QByteArray("[review]\ndayStarts=-1\n") << 4 << true;
        // The default is 4 as well, so the hour alone could not tell a refusal from reading the
        // leading digit; the said column does.
        QTest::newRow("not an hour") << QByteArray("[review]\ndayStarts=4am\n") << 4 << true;
    }
    void dayStarts()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, hour);
        QFETCH(bool, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("system.ini"));
        QVERIFY(writeBytes(path, file));
        QString error;
        SettingsFile settings(path);
        ReviewSettings s = ReviewSettings::read(settings, &error);
        QCOMPARE(s.dayStarts, hour);
        QCOMPARE(s.days().dayStarts(), hour);
        QCOMPARE(error.contains(QStringLiteral("dayStarts")), said);
        // Written back only when it differs; 24 is refused with nothing written.
        s.dayStarts = 6;
        // After a refused row, error still holds the message of the read, so success is judged by
        // the return value alone.
        QVERIFY2(s.write(settings, &error), qPrintable(error));
        QCOMPARE(ReviewSettings::read(settings).dayStarts, 6);
        // Taken after the good write, so the refused 24 must leave the file that says 6.
        const QByteArray kept = readBytes(path);
        s.dayStarts = 24;
        QVERIFY(!s.write(settings, &error));
        QCOMPARE(readBytes(path), kept);
    }

    // A write changes only the entries that differ, in place; the other entries, sections and
    // comments keep their bytes. Values outside their ranges are refused.
    void writeChangesOnlyItsEntries()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("system.ini"));
        const QByteArray before = "; kept\r\n[study]\r\nkecheng=dext2\r\n[review]\r\nretention=0.85\r\nnewPerDay=20\r\n[wordfern]\r\nx=10\r\n";
        QVERIFY(writeBytes(path, before));
        SettingsFile settings(path);
        // The file spells out newPerDay=20, which is the default, and has no parameters or
        // dayStarts. Writing s back must neither drop the first nor add the others.
        ReviewSettings s = ReviewSettings::read(settings);
        QString error;
        QVERIFY(s.write(settings, &error));
        QCOMPARE(readBytes(path), before); // nothing differs

        s.newPerDay = 30;
        QVERIFY2(s.write(settings, &error), qPrintable(error));
        QByteArray expected = before;
        expected.replace("newPerDay=20", "newPerDay=30");
        QCOMPARE(readBytes(path), expected);

        s.parameters = parseParameters(QString::fromLatin1(Fitted)).value();
        QVERIFY(s.write(settings, &error));
        QCOMPARE(ReviewSettings::read(settings), s);
        // The parameters line is new and belongs at the end of [review], so everything before
        // [wordfern] must still match byte for byte.
        QVERIFY(readBytes(path).startsWith(expected.left(expected.indexOf("[wordfern]"))));

        // The three lambdas have three different types; wrapping them in std::function gives the
        // braced list one element type to loop over.
        for (auto bad : {std::function<void(ReviewSettings &)>([](ReviewSettings &r) { r.retention = 0.6; }),
                         std::function<void(ReviewSettings &)>([](ReviewSettings &r) { r.newPerDay = -1; }),
                         std::function<void(ReviewSettings &)>([](ReviewSettings &r) { r.parameters[4] = 11; })}) {
            // Each change is made to a fresh copy; otherwise the retention of 0.6 would still be
            // there and would cause the later refusals as well.
            ReviewSettings wrong = s;
            bad(wrong);
            const QByteArray kept = readBytes(path);
            // Cleared so that the message checked below can only come from this write.
            error.clear();
            QVERIFY(!wrong.write(settings, &error));
            QVERIFY(!error.isEmpty());
            QCOMPARE(readBytes(path), kept);
        }
    }
};

// No application object is created; these tests work without an event loop.
QTEST_APPLESS_MAIN(TestReviewSettings)
#include "tst_reviewsettings.moc"
