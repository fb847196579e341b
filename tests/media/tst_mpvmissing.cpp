// Without libmpv the programs run silently: every clip ends at once, only the first says why, and
// effects are skipped. The library name is redirected to one that does not exist.
#include "core/media/mpveffects.h"
#include "core/media/mpvplayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace wf;

class MissingLibmpvTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile recording(m_dir.filePath(QStringLiteral("lesson.mp3")));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write("not looked at: libmpv is missing");
    }

    void clipsEndAtOnceAndOnlyTheFirstSaysWhy()
    {
        MpvOptions options;
        options.audioOutput = QStringLiteral("null");
        MpvPlayer player(options);
        QVERIFY(player.isAvailable()); // not known before the first clip
        QSignalSpy failed(&player, &Player::problem);
        for (int clip = 0; clip < 3; ++clip) {
            player.open(m_dir.filePath(QStringLiteral("lesson.mp3")));
            player.setPosition(1);
            player.setEndMark(2);
            player.play();
            QTRY_VERIFY(std::isinf(player.position()));
        }
        QVERIFY(!player.isAvailable());
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().contains(QLatin1String("libmpv")), qPrintable(failed.at(0).at(0).toString()));

        // A second player (another window) stays silent without repeating it.
        MpvPlayer other(options);
        QSignalSpy otherFailed(&other, &Player::problem);
        other.open(m_dir.filePath(QStringLiteral("lesson.mp3")));
        other.play();
        QTRY_VERIFY(std::isinf(other.position()));
        QCOMPARE(otherFailed.size(), 0);
    }

    void effectsAreSkipped()
    {
        MpvOptions options;
        options.audioOutput = QStringLiteral("null");
        MpvEffectOutput effects(options);
        effects.playFile(m_dir.filePath(QStringLiteral("lesson.mp3"))); // starts the (failing) handle
        QTRY_VERIFY(!effects.isAvailable());
        effects.playFile(m_dir.filePath(QStringLiteral("lesson.mp3")));
        QCOMPARE(effects.started(), 1); // the second is not even handed over
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char **argv)
{
    // The library name is redirected before anything opens the library (it is opened once per
    // process), and before Qt Test's watchdog thread starts: changing the environment while another
    // thread reads it can crash.
    qputenv("WORDFERN_LIBMPV", "libwordfern-test-no-such-mpv.so");
    QCoreApplication app(argc, argv);
    MissingLibmpvTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mpvmissing.moc"
