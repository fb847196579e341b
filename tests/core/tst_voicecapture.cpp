// The learner's voice through the real capture path: the test starts a PulseAudio server of its own
// (its own runtime folder, a null sink at 16 kHz), plays a word spoken by espeak-ng into the sink and
// records the sink's monitor, the server's default input, with the recorder the trainer uses; the
// take is then kept as an attempt and compared with the word. Without a server, or without the
// input asked for, the recorder says so in the learner's words.
#include "core/capture/voicerecorder.h"
#include "core/pitch/similarity.h"
#include "core/shadowing/attemptfile.h"
#include "speechrecording.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace wf;

namespace {

// The environment variable set for the time of a scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

VoiceTake take(VoiceRecorder &recorder, double seconds, const std::function<void()> &meanwhile = {})
{
    QSignalSpy finished(&recorder, &VoiceRecorder::finished);
    recorder.start(seconds);
    if (meanwhile)
        meanwhile();
    if (!finished.wait(int(seconds * 1000) + 10000))
        return {};
    return finished[0][0].value<VoiceTake>();
}

} // namespace

class TestVoiceCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_socket;

    bool serverAnswers()
    {
        QProcess info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_socket);
        info.setProcessEnvironment(env);
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            QFAIL("pulseaudio is not installed (tools/debian-packages.txt; run tools/setup.sh as root)");
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_socket = runtime + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -n: no default configuration, only the modules named here.
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"),
                        QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=wftest rate=16000 channels=1"),
                        QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(m_socket)});
        QVERIFY2(m_server.waitForStarted(5000), qPrintable(m_server.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(serverAnswers(), 10000);
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + m_socket).toUtf8());
    }

    void cleanupTestCase()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(2000);
            }
        }
    }

    // A word played into the sink is recorded from its monitor, kept as an attempt and scores high
    // against itself.
    void recordsWhatIsPlayed()
    {
        const QString raw = m_dir.filePath(QStringLiteral("raw.wav")), word = m_dir.filePath(QStringLiteral("word.wav"));
        QString error;
        QVERIFY2(testing::runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ja"), QStringLiteral("-w"), raw,
                                                                QStringLiteral("ともだち")}, &error), qPrintable(error));
        QVERIFY2(testing::runTool(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("16000"), word}, &error),
                 qPrintable(error));
        Pcm model;
        QVERIFY2(testing::readWave(word, &model, &error), qPrintable(error));

        VoiceRecorder recorder;
        QSignalSpy levels(&recorder, &VoiceRecorder::level);
        QProcess player;
        const double seconds = shadowingSeconds(model.seconds());
        const VoiceTake got = take(recorder, seconds, [&] {
            QTest::qWait(200);
            player.start(QStringLiteral("paplay"), {QStringLiteral("--device=wftest"), word});
        });
        player.waitForFinished(10000);
        QVERIFY2(got.ok, qPrintable(got.error));
        QVERIFY(!got.cancelled);
        QCOMPARE(got.rate, VoiceRecorder::Rate);
        QCOMPARE(int(got.samples.size()), int(seconds * VoiceRecorder::Rate));
        QVERIFY(levels.count() >= 10);
        int peak = 0;
        for (const qint16 s : got.samples)
            peak = std::max(peak, std::abs(int(s)));
        QVERIFY2(peak > 3000, qPrintable(QString::number(peak)));

        const DataTree tree(m_dir.path());
        const QString name = attemptFileName(QStringLiteral("dext1"), QStringLiteral("友達"), QDateTime::currentDateTimeUtc());
        QVERIFY2(keepAttempt(tree, name, got.samples, got.rate, &error), qPrintable(error));
        Pcm attempt;
        QVERIFY2(testing::readWave(attemptPath(tree, name), &attempt, &error), qPrintable(error));
        const ShadowingAnalysis a = analyseShadowing(model, &attempt);
        QVERIFY2(a.figure && *a.figure >= 80, qPrintable(QString::number(a.figure.value_or(-1))));
        QCOMPARE(a.attempt.size(), a.model.size());
        QVERIFY(a.falls.empty());
    }

    // A take cancelled half way is delivered at once with what it has.
    void cancelEndsATake()
    {
        VoiceRecorder recorder;
        QSignalSpy finished(&recorder, &VoiceRecorder::finished);
        recorder.start(20);
        QTest::qWait(300);
        recorder.cancel();
        QVERIFY(finished.wait(3000));
        const VoiceTake got = finished[0][0].value<VoiceTake>();
        QVERIFY(got.cancelled);
        QVERIFY(got.seconds() < 5);
    }

    void whatIsMissingIsSaid_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("said");
        QTest::newRow("no sound server") << QByteArray("PULSE_SERVER") << (QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("none"))).toUtf8()
                                         << QStringLiteral("没有找到电脑的声音服务");
        QTest::newRow("no input device") << QByteArray("PULSE_SOURCE") << QByteArray("no-such-microphone")
                                         << QStringLiteral("没有找到麦克风");
    }
    void whatIsMissingIsSaid()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, said);
        ScopedEnv env(variable.constData(), value);
        VoiceRecorder recorder;
        const VoiceTake got = take(recorder, 1);
        QVERIFY(!got.ok);
        QVERIFY2(got.error.contains(said), qPrintable(got.error));
        QVERIFY(got.samples.empty());
    }
};

QTEST_GUILESS_MAIN(TestVoiceCapture)
#include "tst_voicecapture.moc"
