// The pitch-pattern similarity of an attempt to its model, on words the tests speak with espeak-ng.
#include "core/pitch/similarity.h"
#include "speechrecording.h"

#include <QTemporaryDir>
#include <QTest>

#include <map>

using wf::Pcm;

class TestPitchSimilarity : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::map<QString, Pcm> m_said;

    // `word` as espeak-ng speaks it with `voice` and sox `effects`, at 16 kHz.
    const Pcm &say(const QString &word, const QString &voice, const QStringList &effects)
    {
        const QString key = word + voice + effects.join(u' ');
        if (auto found = m_said.find(key); found != m_said.end())
            return found->second;
        const QString raw = m_dir.filePath(u"raw.wav"_qs), out = m_dir.filePath(u"out.wav"_qs);
        QString error;
        Pcm pcm;
        if (!wf::testing::runTool(u"espeak-ng"_qs, {u"-v"_qs, voice, u"-w"_qs, raw, word}, &error)
            || !wf::testing::runTool(u"sox"_qs, QStringList{raw, u"-r"_qs, u"16000"_qs, out} + effects, &error)
            || !wf::testing::readWave(out, &pcm, &error))
            qFatal("%s", qPrintable(error));
        return m_said[key] = pcm;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void sameRecordingIsFull()
    {
        const Pcm &model = say(u"ともだち"_qs, u"ja"_qs, {});
        QCOMPARE(wf::pitchSimilarity(model, model), std::optional<int>(100));
    }

    // Another voice (a different speaker of espeak-ng, shifted three semitones up or down and slowed
    // by 10 %) saying the model's word scores higher against it than the same voice saying a word of
    // another accent type does, in at least 85 % of the pairs.
    void sameWordAnotherVoiceBeatsAnotherAccent()
    {
        // Words with their standard accent type.
        const std::vector<std::pair<QString, int>> words = {
            {u"さかな"_qs, 0}, {u"ねこ"_qs, 1}, {u"いぬ"_qs, 2}, {u"あたま"_qs, 3}, {u"ともだち"_qs, 0},
            {u"かぞく"_qs, 1}, {u"くだもの"_qs, 2}, {u"ことば"_qs, 3}, {u"てがみ"_qs, 0}, {u"おんがく"_qs, 1},
        };
        const QStringList other = {u"tempo"_qs, u"-s"_qs, u"0.9"_qs};
        int pairs = 0, won = 0;
        QStringList lost;
        for (std::size_t m = 0; m < words.size(); ++m) {
            const QStringList shift = {u"pitch"_qs, m % 2 ? u"300"_qs : u"-300"_qs};
            const Pcm &model = say(words[m].first, u"ja"_qs, {});
            const std::optional<int> same = wf::pitchSimilarity(model, say(words[m].first, u"ja+m3"_qs, shift + other));
            QVERIFY2(same, qPrintable(words[m].first));
            for (std::size_t o = 0; o < words.size(); ++o) {
                if (words[o].second == words[m].second)
                    continue;
                const std::optional<int> different = wf::pitchSimilarity(model, say(words[o].first, u"ja+m3"_qs, shift + other));
                ++pairs;
                if (different.value_or(0) < *same)
                    ++won;
                else
                    lost << QStringLiteral("%1 %2 vs %3 %4").arg(words[m].first).arg(*same).arg(words[o].first).arg(different.value_or(0));
            }
        }
        qInfo("%d of %d pairs: the same word scores higher; not: %s", won, pairs, qPrintable(lost.join(u"; ")));
        QVERIFY2(won * 100 >= pairs * 85, qPrintable(lost.join(u"; ")));
    }

    void nothingVoiced()
    {
        Pcm silence;
        silence.rate = 16000;
        silence.samples.assign(16000, 0.f);
        const Pcm &model = say(u"ねこ"_qs, u"ja"_qs, {});
        QCOMPARE(wf::pitchSimilarity(model, silence), std::optional<int>());
        QCOMPARE(wf::pitchSimilarity(silence, model), std::optional<int>());
        // A whole lesson is no clip: refused rather than a table of its length squared.
        Pcm lesson = model;
        lesson.samples.resize(std::size_t(16000 * (wf::longestClip + 1)), 0.f);
        QCOMPARE(wf::pitchSimilarity(model, lesson), std::optional<int>());
        const QString longFile = m_dir.filePath(u"lesson.wav"_qs);
        QString error;
        QVERIFY(wf::testing::writeWave(longFile, lesson.samples, 16000, &error));
        QCOMPARE(wf::pitchSimilarity(longFile, longFile, &error), std::optional<int>());
        QVERIFY2(error.contains(u"at most 30 s"_qs), qPrintable(error));
        QCOMPARE(wf::pitchSimilarity(u"/nonexistent/model.mp3"_qs, u"/nonexistent/attempt.mp3"_qs, &error), std::optional<int>());
        QVERIFY2(error.contains(u"model.mp3"_qs), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestPitchSimilarity)
#include "tst_pitchsimilarity.moc"
