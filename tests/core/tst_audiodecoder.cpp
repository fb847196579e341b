// Decoding recordings for analysis: every format the maker takes lands on the same timeline at the
// analysis rate, the buffer grows in place for a waveform drawn while decoding, and files that do
// not decode say why; a long MP3 decoded in parts on several threads gives the very samples of one pass.
#include "core/maker/audiodecoder.h"
#include "core/maker/audiodecoderparts.h"
#include "speechrecording.h"
#include "support/oddfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <random>

using namespace wf;
using namespace wf::testing;

namespace {

// The format test decodes at this rate; the other tests pass 8000 or the rate of their data row.
// The edge helpers read the rate from the Pcm, so they do not depend on this constant.
constexpr int kAnalysisRate = 16000;

// 1 s of a 440 Hz tone, 1 s of silence, 1 s of the tone, at 44.1 kHz.
std::vector<float> toneGapTone()
{
    // Filled with zeros first, so the loop writes the two tones and leaves samples 44100 to 88199
    // as the silent second.
    std::vector<float> samples(3 * 44100, 0.0f);
    // The phase runs on the index across the gap. Sample 88200 is 880 whole cycles in, so the
    // second tone starts from zero just as the first does.
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (i < 44100 || i >= 2 * 44100)
            samples[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / 44100));
    return samples;
}

// The first and last second (of the analysis rate) where the sound rises above half the tone's level.
double firstLoud(const Pcm &pcm, double from)
{
    // The tone peaks at 0.5 and passes 0.25 a twelfth of a cycle after it starts, about 0.2 ms at
    // 440 Hz, so the answer sits very close to the true edge. Returns -1 when nothing from that
    // time on is loud.
    for (std::size_t i = std::size_t(from * pcm.rate); i < pcm.samples.size(); ++i)
        if (std::abs(pcm.samples[i]) > 0.25f)
            return double(i) / pcm.rate;
    return -1;
}

// Searches backwards from a time and returns the end of the loud sample found, hence i + 1: at 16
// kHz a tone whose last loud sample is 15999 ends at exactly 1.0 s. A time past the end is cut to
// the buffer's size, and an empty buffer gives -1.
double lastLoud(const Pcm &pcm, double before)
{
    // The test i-- > 0 compares before it decrements, so the unsigned index reaches 0 inside the
    // loop without wrapping round.
    for (std::size_t i = std::min(pcm.samples.size(), std::size_t(before * pcm.rate)); i-- > 0;)
        if (std::abs(pcm.samples[i]) > 0.25f)
            return double(i + 1) / pcm.rate;
    return -1;
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order declared, feeding each test from
// the slot of the same name ending in _data. The tests share one temporary folder, so a file name
// used by one can be met by another.
class AudioDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsLandOnTheSameTimeline_data();
    void formatsLandOnTheSameTimeline();
    void bufferGrowsInPlaceWhileDecoding();
    void progressCancels();
    void partsJoinToOnePass_data();
    void partsJoinToOnePass();
    void partsReportAndCancelFromTheStart();
    void filesThatDoNotDecodeSayWhy_data();
    void filesThatDoNotDecodeSayWhy();

private:
    // Kept out of the slots because Qt Test would otherwise take it for a test function.
    QString noiseMp3(const QString &name, const QStringList &lameArgs, const QStringList &soxFormat);

    // The folder and everything made in it go away when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_wave; // the mono 44.1 kHz original
};

// A failure here makes Qt Test skip the tests, which suits them: the format and cancel tests start
// from this wave file.
void AudioDecoderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_wave = m_dir.filePath(QStringLiteral("original.wav"));
    QString error;
    QVERIFY2(writeWave(m_wave, toneGapTone(), 44100, &error), qPrintable(error));
}

// The args hold bare file names, which the test turns into paths in the temporary folder. A row
// with an empty tool decodes stereo.wav itself, the file the test makes before any tool runs.
void AudioDecoderTest::formatsLandOnTheSameTimeline_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tool"); // how the file is made from the original
    QTest::addColumn<QStringList>("args");
    QTest::newRow("MP3, joint stereo, 128 kbit/s") << QStringLiteral("tone.mp3") << QStringLiteral("lame") << QStringList{"--quiet", "-b", "128", "stereo.wav", "tone.mp3"};
    QTest::newRow("WAV, stereo 16 bit") << QStringLiteral("stereo.wav") << QString() << QStringList{};
    QTest::newRow("WAV, mono 8 bit at 8 kHz") << QStringLiteral("low.wav") << QStringLiteral("sox") << QStringList{"original.wav", "-b", "8", "-r", "8000", "low.wav"};
    QTest::newRow("FLAC, stereo") << QStringLiteral("tone.flac") << QStringLiteral("sox") << QStringList{"stereo.wav", "tone.flac"};
    QTest::newRow("OGG Vorbis, stereo") << QStringLiteral("tone.ogg") << QStringLiteral("sox") << QStringList{"stereo.wav", "tone.ogg"};
}

void AudioDecoderTest::formatsLandOnTheSameTimeline()
{
    QFETCH(QString, name);
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QString error;
    // Made again for each row, so that a row can be run alone. noiseMp3 also writes a stereo.wav
    // in this folder when asked for the name "stereo", so an existing one must not be relied on.
    QVERIFY2(runTool(QStringLiteral("sox"), {m_wave, QStringLiteral("-c"), QStringLiteral("2"), m_dir.filePath(QStringLiteral("stereo.wav"))}, &error),
             qPrintable(error));
    // A dot marks an argument as a file name. Options such as "-b" and "128" have none and stay as
    // they are; an option with a decimal point would be turned into a path by mistake, so new rows
    // must avoid one.
    for (QString &arg : args)
        if (arg.contains(QLatin1Char('.')))
            arg = m_dir.filePath(arg);
    if (!tool.isEmpty())
        QVERIFY2(runTool(tool, args, &error), qPrintable(error));

    Pcm pcm;
    QVERIFY2(decodeAudio(m_dir.filePath(name), kAnalysisRate, &pcm, {}, &error), qPrintable(error));
    QCOMPARE(pcm.rate, kAnalysisRate);
    // A tolerance of 30 ms, 480 samples at 16 kHz, leaves room for padding at the end of a coded
    // file.
    QVERIFY2(std::abs(pcm.seconds() - 3.0) < 0.03, qPrintable(QString::number(pcm.seconds())));
    // The tone's edges at 1 s and 2 s, whatever delay the codec has: the decoder takes it off.
    const double edges[] = {firstLoud(pcm, 0), lastLoud(pcm, 1.5), firstLoud(pcm, 1.5), lastLoud(pcm, 3.1)};
    // The searches for the inner edges start at 1.5 s, in the middle of the silence, so the one
    // going back finds the end of the first tone and the one going forward the start of the
    // second. The search from 3.1 s starts at the end of the buffer.
    const double expected[] = {0, 1, 2, 3};
    // 5 ms is 80 samples at 16 kHz. One MP3 frame of 1152 samples lasts 26 ms at 44.1 kHz, so a
    // codec delay of that order left in the samples would fail here.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(edges[i] - expected[i]) < 0.005,
                 qPrintable(QStringLiteral("edge %1 at %2 s").arg(i).arg(edges[i])));
    // Two equal channels mix down to the tone's own level.
    double energy = 0;
    // Measured from 0.2 to 0.8 s, well inside the first tone, so that soft edges do not count:
    // 9600 samples at 16 kHz. A sine of peak 0.5 has an RMS of about 0.354; adding the channels
    // without halving would give 0.707.
    for (std::size_t i = std::size_t(0.2 * pcm.rate); i < std::size_t(0.8 * pcm.rate); ++i)
        energy += double(pcm.samples[i]) * pcm.samples[i];
    const double rms = std::sqrt(energy / (0.6 * pcm.rate));
    QVERIFY2(std::abs(rms - 0.5 / std::sqrt(2.0)) < 0.03, qPrintable(QString::number(rms)));
}

void AudioDecoderTest::bufferGrowsInPlaceWhileDecoding()
{
    // 30 s of noise: several progress calls.
    std::vector<float> samples(30 * 22050);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (float &s : samples)
        s = noise(random);
    const QString path = m_dir.filePath(QStringLiteral("noise.wav"));
    QString error;
    QVERIFY2(writeWave(path, samples, 22050, &error), qPrintable(error));

    Pcm pcm;
    // Taken at the first progress call and compared in the later ones and after the decode: a
    // waveform drawn from this pointer would break if the buffer moved.
    const float *data = nullptr;
    std::vector<double> fractions;
    std::vector<std::size_t> counts;
    std::vector<float> lastSeen; // the last final sample at each call
    const bool ok = decodeAudio(path, 8000, &pcm, [&](double fraction, std::size_t decoded) {
        if (!data)
            data = pcm.samples.data();
        // QVERIFY cannot be used in a lambda that returns a value, so a moved or overrun buffer
        // returns false, which cancels the decode and fails the check of ok below.
        if (pcm.samples.data() != data || decoded > pcm.samples.capacity())
            return false;
        fractions.push_back(fraction);
        counts.push_back(decoded);
        // A count of zero has no last sample, so 0 stands in for it.
        lastSeen.push_back(decoded ? data[decoded - 1] : 0.0f);
        return true;
    }, &error);
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(fractions.size() >= 4);
    QCOMPARE(pcm.samples.data(), data);
    QCOMPARE(fractions.back(), 1.0);
    QCOMPARE(counts.back(), pcm.samples.size());
    QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
    QVERIFY(std::is_sorted(counts.begin(), counts.end()));
    // The first report must come before half the file is done; otherwise a decoder reporting just
    // at the end could pass.
    QVERIFY(fractions.front() > 0 && fractions.front() < 0.5);
    // The last sample of each reported prefix must still hold the value it had at that call, which
    // shows that later decoding did not rewrite it.
    for (std::size_t i = 0; i < counts.size(); ++i)
        QCOMPARE(pcm.samples[counts[i] - 1], lastSeen[i]);
    // 661500 samples at 22.05 kHz are exactly 30 s, so resampling must give exactly 240000, with
    // no tail lost or added.
    QCOMPARE(pcm.samples.size(), std::size_t(30 * 8000));
}

void AudioDecoderTest::progressCancels()
{
    QString error;
    Pcm pcm;
    int calls = 0;
    // The callback returns false on its first call, as 1 < 1 does not hold. The count must stay at
    // 1, so the decoder may not call again after a refusal.
    QVERIFY(!decodeAudio(m_wave, 8000, &pcm, [&](double, std::size_t) { return ++calls < 1; }, &error));
    QCOMPARE(calls, 1);
    QVERIFY2(error.contains(QStringLiteral("取消")) && error.contains(QStringLiteral("original.wav")), qPrintable(error));
}

// 40 s of pink noise swelling and fading four times a second (so that a join off by one sample
// shows), as MP3 by lame.
QString AudioDecoderTest::noiseMp3(const QString &name, const QStringList &lameArgs, const QStringList &soxFormat)
{
    const QString wave = m_dir.filePath(name + QStringLiteral(".wav"));
    const QString mp3 = m_dir.filePath(name + QStringLiteral(".mp3"));
    QString error;
    // An existing MP3 is reused, so one name must stand for one set of arguments: the rows named
    // "stereo" and the progress test pass the same ones. lame runs only if sox has succeeded. A
    // failure is just a warning, since the caller's decode of the returned path then fails.
    if (!QFile::exists(mp3)
        && (!runTool(QStringLiteral("sox"), QStringList{QStringLiteral("-n")} + soxFormat
                     + QStringList{wave, QStringLiteral("synth"), QStringLiteral("40"), QStringLiteral("pinknoise"),
                                   QStringLiteral("tremolo"), QStringLiteral("4"), QStringLiteral("90"),
                                   QStringLiteral("vol"), QStringLiteral("0.5")}, &error)
            || !runTool(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + lameArgs + QStringList{wave, mp3}, &error)))
        qWarning("%s", qPrintable(error));
    return mp3;
}

void AudioDecoderTest::partsJoinToOnePass_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("soxFormat");
    QTest::addColumn<QStringList>("lameArgs");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("parts");
    const QStringList stereo{"-r", "44100", "-c", "2"}, mono{"-r", "22050", "-c", "1"};
    // The variable rate row has its own file name, "vbr", because noiseMp3 would otherwise hand it
    // the constant rate file already made as "stereo".
    const QStringList cbr{"-b", "128"}, low{"-b", "64"}, vbr{"-V", "4"};
    QTest::newRow("44.1 kHz stereo, 128 kbit/s, 2 parts at 16 kHz") << "stereo" << stereo << cbr << 16000 << 2;
    QTest::newRow("44.1 kHz stereo, 128 kbit/s, 3 parts at 16 kHz") << "stereo" << stereo << cbr << 16000 << 3;
    QTest::newRow("44.1 kHz stereo, 128 kbit/s, 4 parts at 8 kHz") << "stereo" << stereo << cbr << 8000 << 4;
    QTest::newRow("44.1 kHz stereo, variable rate, 3 parts at 16 kHz") << "vbr" << stereo << vbr << 16000 << 3;
    QTest::newRow("22.05 kHz mono, 64 kbit/s, 3 parts at 16 kHz") << "mono" << mono << low << 16000 << 3;
}

void AudioDecoderTest::partsJoinToOnePass()
{
    QFETCH(QString, name);
    QFETCH(QStringList, soxFormat);
    QFETCH(QStringList, lameArgs);
    QFETCH(int, rate);
    QFETCH(int, parts);
    // noiseMp3 takes the lame arguments before the sox format, the reverse of the column order.
    const QString mp3 = noiseMp3(name, lameArgs, soxFormat);
    QString error;
    Pcm one, parted;
    QVERIFY2(decodeAudioInParts(mp3, rate, 1, &one, {}, &error), qPrintable(error));
    QVERIFY2(decodeAudioInParts(mp3, rate, parts, &parted, {}, &error), qPrintable(error));
    QCOMPARE(parted.rate, rate);
    // Checks the one-pass result against the known length first; two decodes cut short in the same
    // way would otherwise agree and pass.
    QVERIFY2(std::abs(one.seconds() - 40.0) < 0.05, qPrintable(QString::number(one.seconds())));
    // The equal size also keeps the index of the loop below inside both buffers.
    QCOMPARE(parted.samples.size(), one.samples.size());
    // Compared without tolerance, so a join may not differ even by rounding. The first sample that
    // differs is named, which tells where the join went wrong.
    for (std::size_t i = 0; i < one.samples.size(); ++i)
        if (parted.samples[i] != one.samples[i])
            QFAIL(qPrintable(QStringLiteral("sample %1 of %2 differs: %3 against %4 in one pass")
                                 .arg(i).arg(one.samples.size()).arg(parted.samples[i]).arg(one.samples[i])));
}

void AudioDecoderTest::partsReportAndCancelFromTheStart()
{
    const QString mp3 = noiseMp3(QStringLiteral("stereo"), {"-b", "128"}, {"-r", "44100", "-c", "2"});
    QString error;
    Pcm one;
    QVERIFY2(decodeAudioInParts(mp3, 8000, 1, &one, {}, &error), qPrintable(error));

    // The progress calls come in order, each naming a prefix that never changes again.
    Pcm pcm;
    const float *data = nullptr;
    std::vector<double> fractions;
    std::vector<std::size_t> counts;
    std::vector<float> lastSeen;
    QVERIFY2(decodeAudioInParts(mp3, 8000, 3, &pcm, [&](double fraction, std::size_t decoded) {
        if (!data)
            data = pcm.samples.data();
        if (pcm.samples.data() != data)
            return false;
        fractions.push_back(fraction);
        counts.push_back(decoded);
        // With several parts a call may report a count of zero, so the read of the last sample and
        // the check after the decode both guard against it.
        lastSeen.push_back(decoded ? data[decoded - 1] : 0.0f);
        return true;
    }, &error), qPrintable(error));
    QVERIFY(fractions.size() >= 3);
    QCOMPARE(pcm.samples.data(), data);
    QCOMPARE(fractions.back(), 1.0);
    QCOMPARE(counts.back(), pcm.samples.size());
    QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
    QVERIFY(std::is_sorted(counts.begin(), counts.end()));
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0)
            QCOMPARE(pcm.samples[counts[i] - 1], lastSeen[i]);
    // The vector's own comparison is exact, where QCOMPARE on two single floats allows a small
    // difference.
    QCOMPARE(pcm.samples, one.samples);

    // Cancelled midway: the samples kept are the prefix last reported, as one pass decodes them.
    Pcm cancelled;
    // Set before the callback answers, so after the cancel it holds the count of the very call
    // that was refused.
    std::size_t reported = 0;
    // 40 s at 8 kHz are about 320000 samples, so the decode is refused at the first report of some
    // 80000 or more.
    QVERIFY(!decodeAudioInParts(mp3, 8000, 3, &cancelled, [&](double, std::size_t decoded) {
        reported = decoded;
        return decoded < one.samples.size() / 4;
    }, &error));
    QVERIFY2(error.contains(QStringLiteral("取消")) && error.contains(QStringLiteral("stereo.mp3")), qPrintable(error));
    // The upper bound proves that the cancel came before the end and not on the last report.
    QVERIFY(reported >= one.samples.size() / 4 && reported < one.samples.size());
    // The buffer may hold more than was reported, so just the reported prefix is compared. This
    // check must come first, as the comparison reads that many samples.
    QVERIFY(cancelled.samples.size() >= reported);
    QVERIFY(std::equal(cancelled.samples.begin(), cancelled.samples.begin() + std::ptrdiff_t(reported), one.samples.begin()));
}

// The kind chooses the content and also names a subfolder for the file. The last column is the
// part of the message that tells the cause.
void AudioDecoderTest::filesThatDoNotDecodeSayWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << "missing" << "gone.mp3" << "找不到录音";
    QTest::newRow("a folder") << "folder" << "lesson.mp3" << "不是普通文件";
    QTest::newRow("a named pipe") << "fifo" << "pipe.mp3" << "不是普通文件";
    QTest::newRow("empty") << "empty" << "empty.mp3" << "空";
    QTest::newRow("random bytes") << "random" << "random.mp3" << "无法解码";
    QTest::newRow("text named .wav") << "text" << "notes.wav" << "无法解码";
    QTest::newRow("subtitles only") << "subtitles" << "cues.srt" << "没有声音";
}

void AudioDecoderTest::filesThatDoNotDecodeSayWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, says);
    const QString path = m_dir.filePath(kind + QLatin1Char('/') + name);
    // Makes the parent folder alone, so for the missing kind the path itself stays absent.
    QVERIFY(QDir(m_dir.path()).mkpath(kind));
    QByteArray content;
    // The fixed seed matters here: other bytes might by chance look like the start of an MP3
    // frame.
    if (kind == QLatin1String("random")) {
        std::mt19937 random(11);
        for (int i = 0; i < 64 * 1024; ++i)
            content.append(char(random() & 0xff));
    } else if (kind == QLatin1String("text")) {
        content = "これは録音ではありません。\n";
    } else if (kind == QLatin1String("subtitles")) {
        content = "1\n00:00:01,000 --> 00:00:02,000\nがっこう\n\n2\n00:00:03,000 --> 00:00:04,000\nさくら\n";
    }
    // These are not opened as ordinary files: a folder cannot be written to, and opening a named
    // pipe for writing waits for a reader.
    if (kind == QLatin1String("folder") || kind == QLatin1String("fifo")) {
        QVERIFY(placeNonRegularFile(kind, path));
    } else if (kind != QLatin1String("missing")) {
        // The empty kind also comes here and, with no content set, gets a file of zero length. The
        // file is closed at the end of this block, so the bytes are on disk before the decode.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    Pcm pcm;
    QString error;
    QVERIFY(!decodeAudio(path, 8000, &pcm, {}, &error));
    // The message must name the file as well as the cause.
    QVERIFY2(error.contains(says) && error.contains(name), qPrintable(error));
}

QTEST_GUILESS_MAIN(AudioDecoderTest)
#include "tst_audiodecoder.moc"
