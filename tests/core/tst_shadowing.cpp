// Shadowing's rules without sound: the time warping, the figure along it, the attempt on the model's
// time axis, the notes of falls the model does not make, the recording's length, the analysis as the
// pitch helper hands it over, and where attempts are kept.
#include "core/shadowing/attemptfile.h"
#include "core/shadowing/shadowing.h"
#include "speechrecording.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace wf;

namespace {

const float U = std::numeric_limits<float>::quiet_NaN(); // unvoiced

// One-dimensional features: a ramp of `n` values, each repeated `times` times.
std::vector<std::vector<float>> ramp(int n, int times)
{
    std::vector<std::vector<float>> out;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < times; ++k)
            out.push_back({float(i)});
    return out;
}

WarpPath diagonal(int n)
{
    WarpPath p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(i, i);
    return p;
}

} // namespace

class TestShadowing : public QObject
{
    Q_OBJECT

private slots:
    void warpPathFollowsTheFeatures()
    {
        QCOMPARE(warpPath(ramp(5, 1), ramp(5, 1)), diagonal(5));
        // The attempt said twice as slowly: every model frame meets two attempt frames, in order.
        const WarpPath slow = warpPath(ramp(4, 1), ramp(4, 2));
        QCOMPARE(slow.front(), std::make_pair(0, 0));
        QCOMPARE(slow.back(), std::make_pair(3, 7));
        for (int j = 0; j < 8; ++j)
            QVERIFY(std::find(slow.begin(), slow.end(), std::make_pair(j / 2, j)) != slow.end());
        for (std::size_t k = 1; k < slow.size(); ++k) { // steps of one frame at most, never back
            QVERIFY(slow[k].first - slow[k - 1].first >= 0 && slow[k].first - slow[k - 1].first <= 1);
            QVERIFY(slow[k].second - slow[k - 1].second >= 0 && slow[k].second - slow[k - 1].second <= 1);
        }
        QVERIFY(warpPath({}, ramp(3, 1)).empty());
        QVERIFY(warpPath(ramp(3, 1), {}).empty());
    }

    void toneSimilarity_data()
    {
        QTest::addColumn<std::vector<float>>("model");
        QTest::addColumn<std::vector<float>>("attempt");
        QTest::addColumn<int>("figure"); // -1: none
        QTest::newRow("same") << std::vector<float>{0, 1, 2, -1} << std::vector<float>{0, 1, 2, -1} << 100;
        QTest::newRow("1.5 semitones off") << std::vector<float>{0, 1, 2, -1} << std::vector<float>{1.5f, 2.5f, 0.5f, 0.5f} << 50;
        QTest::newRow("3 or more off") << std::vector<float>{0, 0} << std::vector<float>{3, -5} << 0;
        QTest::newRow("attempt unvoiced") << std::vector<float>{0, 0, 0, 0} << std::vector<float>{0, 0, U, U} << 50;
        QTest::newRow("model unvoiced frames do not count") << std::vector<float>{U, 0, U, 0} << std::vector<float>{5, 0, 5, 0} << 100;
        QTest::newRow("nothing voiced in the model") << std::vector<float>{U, U} << std::vector<float>{0, 0} << -1;
    }
    void toneSimilarity()
    {
        QFETCH(std::vector<float>, model);
        QFETCH(std::vector<float>, attempt);
        QFETCH(int, figure);
        const std::optional<int> got = wf::toneSimilarity(model, attempt, diagonal(int(model.size())));
        QCOMPARE(got.value_or(-1), figure);
    }

    void attemptOnTheModelsTimeAxis()
    {
        // Attempt frames 0 and 1 meet model frame 0; 2 meets 1; model frames 2 and 3 are not reached.
        const ShadowTrack attempt{{1, 3, U}, {0.2f, 0.9f, 0.5f}};
        const ShadowTrack aligned = alignToModel(attempt, {{0, 0}, {0, 1}, {1, 2}}, 4);
        QCOMPARE(aligned.size(), std::size_t(4));
        QCOMPARE(aligned.tone[0], 2.f);      // the mean of the voiced frames met
        QVERIFY(std::isnan(aligned.tone[1])); // met only by an unvoiced frame
        QVERIFY(std::isnan(aligned.tone[2]) && std::isnan(aligned.tone[3]));
        QCOMPARE(aligned.level[0], 0.9f);    // the loudest met
        QCOMPARE(aligned.level[1], 0.5f);
        QCOMPARE(aligned.level[3], 0.f);
        // A path that strays outside either recording is not followed there.
        QCOMPARE(alignToModel(attempt, {{0, 9}, {7, 0}}, 2).level, (std::vector<float>{0, 0}));
    }

    void fallsTheModelDoesNotMake_data()
    {
        QTest::addColumn<std::vector<float>>("model");
        QTest::addColumn<std::vector<float>>("attempt");
        QTest::addColumn<QList<int>>("frames");
        std::vector<float> flat(40, 0.f), falling(40, 0.f), fallsEarly(40, 0.f), twice(40, 0.f), small(40, 0.f),
            modelFalls(40, 0.f), gap(40, 0.f);
        for (int i = 0; i < 40; ++i) {
            falling[std::size_t(i)] = i < 20 ? 2.f : -2.f;   // a fall of 4 semitones at frame 20
            small[std::size_t(i)] = i < 20 ? 0.7f : -0.7f;   // 1.4 semitones: no note
            modelFalls[std::size_t(i)] = i < 20 ? 1.5f : -1.5f;
            twice[std::size_t(i)] = (i < 10 || (i >= 25 && i < 30)) ? 3.f : 0.f;
            gap[std::size_t(i)] = i < 20 ? 2.f : (i < 25 ? U : -2.f);
        }
        QTest::newRow("model level, attempt falls") << flat << falling << QList<int>{19};
        QTest::newRow("a small fall") << flat << small << QList<int>{};
        QTest::newRow("the model falls there too") << modelFalls << falling << QList<int>{};
        QTest::newRow("two falls") << flat << twice << QList<int>{9, 29};
        QTest::newRow("over an unvoiced gap") << flat << gap << QList<int>{19};
        QTest::newRow("no attempt") << flat << std::vector<float>(40, U) << QList<int>{};
    }
    void fallsTheModelDoesNotMake()
    {
        QFETCH(std::vector<float>, model);
        QFETCH(std::vector<float>, attempt);
        QFETCH(QList<int>, frames);
        QList<int> got;
        for (const FallNote &f : unexpectedFalls(model, attempt)) {
            got << f.frame;
            QVERIFY(f.drop >= fallSemitones);
        }
        QCOMPARE(got, frames);
    }

    void fallText()
    {
        ShadowingAnalysis a;
        QVERIFY(a.fallText().isEmpty());
        a.falls = {{42, 3.1}, {120, 2.5}};
        QCOMPARE(a.fallText(), u"你的音调在 0.42 秒处、1.20 秒处下降了，示范在这里没有下降。"_qs);
    }

    void verdict_data()
    {
        QTest::addColumn<int>("figure"); // -1: none
        QTest::addColumn<bool>("falls");
        QTest::addColumn<QString>("starts");
        QTest::newRow("close") << 92 << false << u"音调和示范很接近"_qs;
        QTest::newRow("roughly") << 60 << false << u"音调的高低大体跟上了示范"_qs;
        QTest::newRow("far") << 20 << false << u"音调的高低和示范差得较多"_qs;
        QTest::newRow("a fall says where") << 92 << true << u"你的音调在 0.10 秒处下降了"_qs;
        QTest::newRow("nothing heard") << -1 << false << u"录音里没有听到声音"_qs;
    }
    void verdict()
    {
        QFETCH(int, figure);
        QFETCH(bool, falls);
        QFETCH(QString, starts);
        ShadowingAnalysis a;
        if (figure >= 0)
            a.figure = figure;
        else
            a.problem = u"录音里没有听到声音"_qs;
        if (falls)
            a.falls = {{10, 3}};
        QVERIFY2(a.verdict().startsWith(starts), qPrintable(a.verdict()));
    }

    void recordingLength_data()
    {
        QTest::addColumn<double>("clip");
        QTest::addColumn<double>("seconds");
        QTest::newRow("none") << 0.0 << shadowMargin;
        QTest::newRow("a word") << 1.5 << 2.0 + shadowMargin;
        QTest::newRow("a long sentence") << 40.0 << shadowLongest;
        QTest::newRow("marks the wrong way round") << -2.0 << shadowMargin;
        QTest::newRow("not a number") << double(NAN) << shadowMargin;
    }
    void recordingLength()
    {
        QFETCH(double, clip);
        QFETCH(double, seconds);
        QCOMPARE(shadowingSeconds(clip), seconds);
    }

    void analysisThroughJson()
    {
        ShadowingAnalysis a;
        a.model = {{0.5f, U, -1.25f}, {0.1f, 0.5f, 1.f}};
        a.attempt = {{U, 0.f, -2.f}, {0.f, 0.25f, 0.75f}};
        a.figure = 73;
        a.falls = {{1, 2.5}};
        a.accentType = 2;
        a.accentReading = u"はし"_qs;
        QString why;
        const std::optional<ShadowingAnalysis> back = analysisFromJson(analysisToJson(a), &why);
        QVERIFY2(back, qPrintable(why));
        QCOMPARE(back->figure, std::optional<int>(73));
        QCOMPARE(back->model.level, a.model.level);
        QVERIFY(std::isnan(back->model.tone[1]) && std::isnan(back->attempt.tone[0]));
        QCOMPARE(back->attempt.tone[2], -2.f);
        QCOMPARE(back->falls.size(), std::size_t(1));
        QCOMPARE(back->fallText(), a.fallText());
        QCOMPARE(back->accentType, std::optional<int>(2));
        QCOMPARE(back->accentReading, u"はし"_qs);

        // The model alone (before an attempt), and what the helper cannot have meant.
        ShadowingAnalysis modelOnly;
        modelOnly.model = a.model;
        QVERIFY(analysisFromJson(analysisToJson(modelOnly), nullptr)->attempt.size() == 0);
        QJsonObject o = analysisToJson(a);
        o.insert(u"figure"_qs, 101);
        QVERIFY(!analysisFromJson(o, &why));
        QVERIFY(!why.isEmpty());
        o = analysisToJson(a);
        o.insert(u"attempt"_qs, QJsonObject{{u"tone"_qs, QJsonArray{1}}, {u"level"_qs, QJsonArray{1}}});
        QVERIFY(!analysisFromJson(o, nullptr)); // not as long as the model
        QVERIFY(!analysisFromJson(QJsonObject{{u"figure"_qs, 5}}, nullptr));
    }

    void attemptFiles()
    {
        QTemporaryDir dir;
        const DataTree tree(dir.path());
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC).addMSecs(42);
        const QString name = attemptFileName(u"dext1"_qs, u"../../学生/x"_qs, at);
        QVERIFY2(name.startsWith(u"20260101-000000042-"_qs) && name.endsWith(u".wav"_qs), qPrintable(name));
        QVERIFY(!name.contains(u'/') && !name.contains(u"学生"_qs));
        QVERIFY(name != attemptFileName(u"dext2"_qs, u"../../学生/x"_qs, at)); // the course counts
        QCOMPARE(attemptPath(tree, name), dir.path() + u"/data/shadowing/"_qs + name);
        for (const QString &bad : {u"../x.wav"_qs, u"a/b.wav"_qs, u""_qs, name + u".mp3"_qs, u"/etc/passwd"_qs})
            QVERIFY2(attemptPath(tree, bad).isEmpty(), qPrintable(bad));

        const std::vector<qint16> samples = {0, 16384, -16384, 32767, -32768};
        QString error;
        QVERIFY2(keepAttempt(tree, name, samples, 16000, &error), qPrintable(error));
        Pcm back;
        QVERIFY2(testing::readWave(attemptPath(tree, name), &back, &error), qPrintable(error));
        QCOMPARE(back.rate, 16000);
        QCOMPARE(back.samples.size(), samples.size());
        QCOMPARE(back.samples[1], 0.5f);
        QVERIFY(!keepAttempt(tree, u"../evil.wav"_qs, samples, 16000, &error));
        QVERIFY(!QFile::exists(dir.filePath(u"data/evil.wav"_qs)));
    }
};

QTEST_GUILESS_MAIN(TestShadowing)
#include "tst_shadowing.moc"
