// Placing a word list in a recording that holds more than the list: the alignment of the list to
// stretches of speech (tables of stretches), and the whole placement on words spoken by eSpeak NG
// with a click, a second reading or a sentence between them, or with entries of more than one part.
#include "core/maker/wordaligner.h"
#include "speechrecording.h"

#include <QTest>

#include <cmath>
#include <random>

using namespace wf;
using namespace wf::testing;

namespace {

// "0.5-1.0 1.5-1.55 2.0-2.5": stretches as loud as each other, or "-30" after one for 30 dB softer.
std::vector<SpeechStretch> stretchesOf(const QString &text)
{
    std::vector<SpeechStretch> out;
    for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = piece.split(QLatin1Char('/'));
        const QStringList span = f[0].split(QLatin1Char('-'));
        out.push_back({span[0].toDouble(), span[1].toDouble(), f.size() > 1 ? -20 - f[1].toDouble() : -20});
    }
    return out;
}

// Each word's stretches as "first-last", "none" for a word without.
QString takenBy(const Alignment &a)
{
    QStringList out;
    for (const AlignedWord &w : a.words)
        out << (w.first < 0 ? QStringLiteral("none") : QStringLiteral("%1-%2").arg(w.first).arg(w.last));
    return out.join(QLatin1Char(' '));
}

} // namespace

class WordAlignerTest : public QObject
{
    Q_OBJECT

private slots:
    void moraeOfReadings_data();
    void moraeOfReadings();
    void listAlignedToStretches_data();
    void listAlignedToStretches();
    void spokenWordsWithMoreBetween_data();
    void spokenWordsWithMoreBetween();
    void listAndRecordingThatDoNotFit();
    void spokenModelsAndHowUnlikeTheySound();
    void wordsTellByTheirSound_data();
    void wordsTellByTheirSound();
    void wholeEntriesInOneClip_data();
    void wholeEntriesInOneClip();

private:
    WordVoice m_voice;
};

void WordAlignerTest::moraeOfReadings_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<int>("morae");
    QTest::newRow("plain kana") << QStringLiteral("さくら") << 3;
    QTest::newRow("small tsu and long vowel") << QStringLiteral("がっこう") << 4;
    QTest::newRow("contracted sounds count once") << QStringLiteral("きょう") << 2;
    QTest::newRow("syllabic n") << QStringLiteral("しんぶん") << 4;
    QTest::newRow("katakana with a long mark") << QStringLiteral("コーヒー") << 4;
    QTest::newRow("small katakana vowel") << QStringLiteral("パーティー") << 4;
    QTest::newRow("kanji and Latin count nothing") << QStringLiteral("日本 abc") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void WordAlignerTest::moraeOfReadings()
{
    QFETCH(QString, reading);
    QFETCH(int, morae);
    QCOMPARE(moraCount(reading), morae);
}

void WordAlignerTest::listAlignedToStretches_data()
{
    QTest::addColumn<QString>("stretches");
    QTest::addColumn<QList<double>>("morae");
    QTest::addColumn<QString>("taken");
    QTest::newRow("one stretch a word") << QStringLiteral("0.5-1.0 2.0-2.3 3.3-4.0") << QList<double>{4, 2, 6} << QStringLiteral("0-0 1-1 2-2");
    QTest::newRow("a click between words is left out")
        << QStringLiteral("0.5-1.0 1.6-1.64 2.2-2.7 3.7-4.1") << QList<double>{4, 4, 3} << QStringLiteral("0-0 2-2 3-3");
    QTest::newRow("a soft breath before a word is left out")
        << QStringLiteral("0.5-1.0 1.5-1.9/30 2.2-2.7 3.7-4.1") << QList<double>{4, 4, 3} << QStringLiteral("0-0 2-2 3-3");
    QTest::newRow("a word read twice: the first reading")
        << QStringLiteral("0.5-1.0 2.0-2.5 3.5-3.8 4.8-5.1 6.1-6.8 7.8-8.5") << QList<double>{4, 2, 6}
        << QStringLiteral("0-0 2-2 4-4");
    // The first word's length fits the second word's readings better than its own: a word does not
    // begin with a second reading.
    QTest::newRow("every word twice, the first far from its length")
        << QStringLiteral("0.5-1.1 2.1-2.7 3.7-4.15 5.15-5.6 6.6-6.9 7.9-8.2") << QList<double>{2, 4, 2}
        << QStringLiteral("0-0 2-2 4-4");
    QTest::newRow("a sentence between words is left out")
        << QStringLiteral("0.5-1.0 2.0-2.3 3.3-4.4 4.55-5.6 5.75-6.9 7.9-8.3 9.3-10.0") << QList<double>{4, 2, 3, 6}
        << QStringLiteral("0-0 1-1 5-5 6-6");
    QTest::newRow("a spoken title before the list is left out")
        << QStringLiteral("0.3-1.5 1.65-2.9 3.9-4.4 5.4-5.7 6.7-7.4") << QList<double>{4, 2, 6} << QStringLiteral("2-2 3-3 4-4");
    QTest::newRow("a word with a short pause inside takes both parts")
        << QStringLiteral("0.5-0.8 0.88-1.2 2.2-2.6 3.6-4.0") << QList<double>{5, 3, 3} << QStringLiteral("0-1 2-2 3-3");
    QTest::newRow("fewer stretches than words: one word takes none")
        << QStringLiteral("0.5-1.0 2.0-3.5") << QList<double>{4, 1, 14} << QStringLiteral("0-0 none 1-1");
}

void WordAlignerTest::listAlignedToStretches()
{
    QFETCH(QString, stretches);
    QFETCH(QList<double>, morae);
    QFETCH(QString, taken);
    const std::vector<double> m(morae.begin(), morae.end());
    const Alignment a = alignWords(stretchesOf(stretches), m, 0.1);
    QCOMPARE(takenBy(a), taken);
}

void WordAlignerTest::spokenWordsWithMoreBetween_data()
{
    // Spoken one after another by eSpeak NG; "+" marks speech that is not in the list: "+word"
    // for a second reading, "+click" for a 20 ms burst, "+clicklead" for one followed by 300 ms of
    // rustle 0.4 s before the next word after a pause of 1.7 s, "+faintlead" for 250 ms of murmur
    // there about 18 dB under the words, anything else after "+" for a sentence.
    QTest::addColumn<QString>("spoken");
    QTest::newRow("a list alone") << QStringLiteral("さくら すし でんしゃ ともだち きって えんぴつ");
    QTest::newRow("a click at a junction") << QStringLiteral("さくら すし +click でんしゃ ともだち きって えんぴつ");
    // A click with a soft rustle after it, in a long pause and nearer the next word, as a file's
    // lead-in often holds: as loud as the words at its peak, but no part of the next entry.
    QTest::newRow("a click in a file's lead-in") << QStringLiteral("さくら すし +clicklead でんしゃ ともだち きって えんぴつ");
    QTest::newRow("a faint fragment of another take") << QStringLiteral("さくら すし +faintlead でんしゃ ともだち きって えんぴつ");
    QTest::newRow("every word read twice")
        << QStringLiteral("さくら +さくら すし +すし でんしゃ +でんしゃ ともだち +ともだち きって +きって");
    QTest::newRow("a sentence after a word")
        << QStringLiteral("さくら すし でんしゃ +わたしはまいにちでんしゃでがっこうへいきます ともだち きって えんぴつ");
}

void WordAlignerTest::spokenWordsWithMoreBetween()
{
    QFETCH(QString, spoken);
    QStringList said, listed;
    std::vector<bool> inList;
    int click = -1;
    bool lead = false, faint = false;
    double clickAt = 0;
    for (QString piece : spoken.split(QLatin1Char(' '))) {
        const bool extra = piece.startsWith(QLatin1Char('+'));
        if (extra)
            piece.remove(0, 1);
        if (piece == QLatin1String("click") || piece.endsWith(QLatin1String("lead"))) {
            click = int(said.size());
            lead = piece != QLatin1String("click");
            faint = piece == QLatin1String("faintlead");
            continue;
        }
        said << piece;
        inList.push_back(!extra);
        if (!extra)
            listed << piece;
    }
    SpeechMix mix;
    QString error;
    // Read at an even pace, as a recording made for learners is.
    std::vector<double> pauses(std::size_t(said.size()) - 1, 0.7);
    if (lead)
        pauses[std::size_t(click - 1)] = 1.7;
    QVERIFY2(mixSpeech(m_voice, said, pauses, 0.6, -50, 7, &mix, &error), qPrintable(error));
    if (click > 0) { // a burst in the middle of the pause before word `click`, or 1 s into it
        const double before = mix.truth[std::size_t(click - 1)].end, after = mix.truth[std::size_t(click)].start;
        clickAt = lead ? before + 1.0 : (before + after) / 2;
        const std::size_t at = std::size_t(clickAt * mix.pcm.rate);
        std::mt19937 random(3);
        std::normal_distribution<float> burst(0.0f, faint ? 0.02f : 0.3f), rustle(0.0f, faint ? 0.02f : 0.006f);
        for (int i = 0; i < mix.pcm.rate / 50; ++i)
            mix.pcm.samples[at + std::size_t(i)] += burst(random);
        for (int i = mix.pcm.rate / 50; lead && i < mix.pcm.rate * (faint ? 25 : 32) / 100; ++i)
            mix.pcm.samples[at + std::size_t(i)] += rustle(random);
    }
    std::vector<double> morae;
    std::vector<Mark> words, others;
    if (click > 0) // the click and its rustle are in no clip
        others.push_back({clickAt, clickAt + (faint ? 0.25 : lead ? 0.32 : 0.02)});
    for (qsizetype i = 0; i < said.size(); ++i) {
        if (inList[std::size_t(i)]) {
            morae.push_back(moraCount(said[i]));
            words.push_back(mix.truth[std::size_t(i)]);
        } else {
            others.push_back(mix.truth[std::size_t(i)]);
        }
    }
    const WordPlacement placed = placeWords(mix.pcm, morae);
    QCOMPARE(placed.marks.size(), words.size());
    QVERIFY2(placed.fits(), "a list that fits is not doubtful");
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Mark &clip = placed.marks[i];
        const ClipJudgement j = judgeClip(clip, words[i], i > 0 ? &words[i - 1] : nullptr, i + 1 < words.size() ? &words[i + 1] : nullptr);
        const QString where = QStringLiteral("%1: %2-%3 for %4-%5").arg(listed[qsizetype(i)]).arg(clip.start).arg(clip.end)
                                  .arg(words[i].start).arg(words[i].end);
        QVERIFY2(j.whole && j.clean, qPrintable(where));
        for (const Mark &o : others) // the sentence, the second reading, the click
            QVERIFY2(clip.end <= o.start || clip.start >= o.end, qPrintable(where + QStringLiteral(" holds speech not in the list")));
    }
}

void WordAlignerTest::listAndRecordingThatDoNotFit()
{
    const QStringList said = kanaWords().mid(0, 12);
    SpeechMix mix;
    QString error;
    QVERIFY2(mixSpeech(m_voice, said, randomPauses(int(said.size()) - 1, 11), 0.6, -50, 11, &mix, &error), qPrintable(error));

    // Without a list: one mark per spoken word, none doubtful.
    const WordPlacement free = placeWords(mix.pcm, {});
    QCOMPARE(free.marks.size(), std::size_t(said.size()));
    QVERIFY(free.fits());

    // Four words against a recording of twelve: rows are doubtful.
    std::vector<double> four;
    for (const QString &w : said.mid(0, 4))
        four.push_back(moraCount(w));
    const WordPlacement placed = placeWords(mix.pcm, four);
    QCOMPARE(placed.marks.size(), std::size_t(4));
    QVERIFY(!placed.fits());

    // A recording without speech: the list spread evenly, every row doubtful; without a list, nothing.
    Pcm hush;
    hush.rate = 16000;
    hush.samples.assign(32000, 0.0f);
    const WordPlacement silent = placeWords(hush, four);
    QCOMPARE(silent.marks.size(), std::size_t(4));
    QVERIFY(std::all_of(silent.doubtful.begin(), silent.doubtful.end(), [](bool d) { return d; }));
    QVERIFY(placeWords(hush, {}).marks.empty());
}

// A word's model against itself, against itself spoken slower and against another word; a reading
// without kana gives no model, an empty stretch no distance.
void WordAlignerTest::spokenModelsAndHowUnlikeTheySound()
{
    std::vector<SpokenModel> models;
    QString error;
    QVERIFY2(speakModels({QStringLiteral("さくら"), QString(), QStringLiteral("てがみ")}, 16000, &models, &error), qPrintable(error));
    QCOMPARE(models.size(), std::size_t(3));
    QVERIFY(models[1].pcm.samples.empty());
    for (const std::size_t i : {std::size_t(0), std::size_t(2)}) {
        QCOMPARE(models[i].pcm.rate, 16000);
        QVERIFY(models[i].start >= 0 && models[i].end > models[i].start + 0.2 && models[i].end <= models[i].pcm.seconds());
    }
    // さくら a third slower: every sample stretched (its pitch falls too, as another voice's would).
    Pcm slow{16000, {}};
    const std::vector<float> &fast = models[0].pcm.samples;
    for (std::size_t i = 0; i * 3 / 4 + 1 < fast.size(); ++i) {
        const double at = double(i) * 0.75, part = at - std::floor(at);
        const std::size_t k = std::size_t(at);
        slow.samples.push_back(float(fast[k] * (1 - part) + fast[k + 1] * part));
    }
    const SpeechFeatures sakura(models[0].pcm), tegami(models[2].pcm), slower(slow);
    auto whole = [](const SpeechFeatures &f, const SpokenModel &m, double stretch) {
        return std::pair{f.frameAt(m.start * stretch), f.frameAt(m.end * stretch)};
    };
    const auto [s0, s1] = whole(sakura, models[0], 1);
    const auto [t0, t1] = whole(tegami, models[2], 1);
    const auto [l0, l1] = whole(slower, models[0], 4.0 / 3);
    QCOMPARE(warpDistance(sakura, s0, s1, sakura, s0, s1), 0.0);
    const double same = warpDistance(sakura, s0, s1, slower, l0, l1), other = warpDistance(sakura, s0, s1, tegami, t0, t1);
    QVERIFY2(same < other, qPrintable(QStringLiteral("slower %1, another word %2").arg(same).arg(other)));
    QVERIFY(std::isinf(warpDistance(sakura, s0, s0, tegami, t0, t1)));
}

// Words of one length, with a word not in the list (marked *) before it or among it: lengths alone
// cannot tell which stretch to leave out; the words' readings spoken as models can.
void WordAlignerTest::wordsTellByTheirSound_data()
{
    QTest::addColumn<QString>("said");
    QTest::addColumn<QList<double>>("pauses"); // between the pieces; empty: 0.7 s each
    QTest::newRow("a title before the list") << QStringLiteral("*みどり さくら てがみ つくえ かばん くるま めがね") << QList<double>{};
    QTest::newRow("a word not in the list") << QStringLiteral("さくら てがみ つくえ *みどり かばん くるま めがね") << QList<double>{};
    QTest::newRow("two among the list") << QStringLiteral("さくら *みどり てがみ つくえ かばん *たまご くるま めがね") << QList<double>{};
    // Its pauses part the recording into as many entries as the list has words, one of them two
    // words: by count alone the title would be the first entry and every word one place late.
    QTest::newRow("a title as far apart as the entries")
        << QStringLiteral("*みどり さくら てがみ つくえ かばん くるま めがね") << QList<double>{0.8, 0.8, 0.8, 0.3, 0.8, 0.8};
}

void WordAlignerTest::wordsTellByTheirSound()
{
    QFETCH(QString, said);
    QFETCH(QList<double>, pauses);
    QStringList spoken, listed;
    std::vector<bool> inList;
    for (QString piece : said.split(QLatin1Char(' '))) {
        const bool extra = piece.startsWith(QLatin1Char('*'));
        spoken << piece.remove(QLatin1Char('*'));
        inList.push_back(!extra);
        if (!extra)
            listed << piece;
    }
    SpeechMix mix;
    QString error;
    const std::vector<double> between = pauses.isEmpty() ? std::vector<double>(std::size_t(spoken.size()) - 1, 0.7)
                                                         : std::vector<double>(pauses.begin(), pauses.end());
    QVERIFY2(mixSpeech(m_voice, spoken, between, 0.6, -50, 5, &mix, &error), qPrintable(error));
    std::vector<double> morae;
    std::vector<Mark> words;
    for (qsizetype i = 0; i < spoken.size(); ++i)
        if (inList[std::size_t(i)]) {
            morae.push_back(moraCount(spoken[i]));
            words.push_back(mix.truth[std::size_t(i)]);
        }
    std::vector<SpokenModel> models;
    QVERIFY2(speakModels(listed, mix.pcm.rate, &models, &error), qPrintable(error));
    QCOMPARE(models.size(), std::size_t(listed.size()));
    const WordPlacement placed = placeWords(mix.pcm, morae, {}, models);
    QCOMPARE(placed.marks.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Mark &clip = placed.marks[i];
        const ClipJudgement j = judgeClip(clip, words[i], i > 0 ? &words[i - 1] : nullptr, i + 1 < words.size() ? &words[i + 1] : nullptr);
        QVERIFY2(j.whole && j.clean, qPrintable(QStringLiteral("%1: %2-%3 for %4-%5").arg(listed[qsizetype(i)]).arg(clip.start)
                                                    .arg(clip.end).arg(words[i].start).arg(words[i].end)));
    }
}

// Entries of a list read aloud, "/" between them: "~" marks a part of an entry that is
// not the listed word (a second form, a variant), "+" speech of its own that is
// in no entry. Each clip holds its whole entry and nothing of the others.
void WordAlignerTest::wholeEntriesInOneClip_data()
{
    QTest::addColumn<QString>("said");
    // Placed so by the words' lengths alone, with their spoken models, or both.
    QTest::addColumn<QString>("by");
    // The pauses inside an entry and between entries.
    QTest::addColumn<double>("inside");
    QTest::addColumn<double>("between");
    QTest::newRow("a second form after a word") << QStringLiteral("さくら ~はなみ / すし / でんしゃ / ともだち / きって / えんぴつ") << QStringLiteral("both") << 0.3 << 1.1;
    QTest::newRow("a variant before a word") << QStringLiteral("さくら / すし / ~ふつう でんしゃ / ともだち / きって / えんぴつ") << QStringLiteral("both") << 0.3 << 1.1;
    QTest::newRow("two words with second forms side by side")
        << QStringLiteral("さくら / すし ~にぎり / ~ちかてつ でんしゃ / ともだち / きって / えんぴつ") << QStringLiteral("both") << 0.3 << 1.1;
    QTest::newRow("a word not in the list, as far from both neighbours")
        << QStringLiteral("さくら / すし / +みどり / でんしゃ / ともだち / きって / えんぴつ") << QStringLiteral("models") << 0.3 << 1.1;
    // (With the models the plain second reading sounds likest: that one reading is the clip then.)
    QTest::newRow("a second reading of a word with a second form")
        << QStringLiteral("さくら ~はなみ / +さくら / すし / でんしゃ / ともだち / きって / えんぴつ") << QStringLiteral("lengths") << 0.3 << 1.1;
    // Forms half as far apart as the entries, as recordings of single words joined often hold.
    QTest::newRow("two forms 0.6 s apart between entries 1.2 s apart")
        << QStringLiteral("さくら ~はなみ / すし / でんしゃ ~ちかてつ / ともだち / きって / えんぴつ ~ふでばこ / ねこ") << QStringLiteral("both") << 0.6
        << 1.2;
}

void WordAlignerTest::wholeEntriesInOneClip()
{
    QFETCH(QString, said);
    QFETCH(QString, by);
    QFETCH(double, inside);
    QFETCH(double, between);
    QStringList spoken, listed;
    std::vector<int> entryOf; // each spoken piece's entry, -1 for speech in none
    std::vector<double> pauses;
    int entry = -1;
    bool newEntry = true;
    for (const QString &token : said.split(QLatin1Char(' '))) {
        if (token == QLatin1String("/")) {
            newEntry = true;
            pauses.back() = between;
            continue;
        }
        QString piece = token;
        const bool part = piece.startsWith(QLatin1Char('~')), other = piece.startsWith(QLatin1Char('+'));
        if (part || other)
            piece.remove(0, 1);
        if (newEntry && !other)
            ++entry;
        newEntry = false;
        entryOf.push_back(other ? -1 : entry);
        if (!part && !other)
            listed << piece;
        spoken << piece;
        pauses.push_back(inside);
    }
    pauses.pop_back();
    SpeechMix mix;
    QString error;
    QVERIFY2(mixSpeech(m_voice, spoken, pauses, 0.6, -50, 9, &mix, &error), qPrintable(error));
    std::vector<Mark> entries(std::size_t(entry + 1), Mark{-1, -1}), others;
    for (std::size_t i = 0; i < entryOf.size(); ++i) {
        if (entryOf[i] < 0) {
            others.push_back(mix.truth[i]);
            continue;
        }
        Mark &e = entries[std::size_t(entryOf[i])];
        e.start = e.start < 0 ? mix.truth[i].start : e.start;
        e.end = mix.truth[i].end;
    }
    std::vector<double> morae;
    for (const QString &w : listed)
        morae.push_back(moraCount(w));
    std::vector<SpokenModel> models;
    QVERIFY2(speakModels(listed, mix.pcm.rate, &models, &error), qPrintable(error));
    for (const bool heard : {false, true}) {
        if (by != QLatin1String("both") && by != QLatin1String(heard ? "models" : "lengths"))
            continue;
        const WordPlacement placed = placeWords(mix.pcm, morae, {}, heard ? models : std::vector<SpokenModel>{});
        QCOMPARE(placed.marks.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Mark &clip = placed.marks[i];
            const QString where = QStringLiteral("%1%2: %3-%4 for %5-%6").arg(listed[qsizetype(i)], heard ? QStringLiteral(" (heard)") : QString())
                                      .arg(clip.start).arg(clip.end).arg(entries[i].start).arg(entries[i].end);
            const ClipJudgement j = judgeClip(clip, entries[i], i > 0 ? &entries[i - 1] : nullptr,
                                              i + 1 < entries.size() ? &entries[i + 1] : nullptr);
            QVERIFY2(j.whole && j.clean, qPrintable(where));
            for (const Mark &o : others)
                QVERIFY2(clip.end <= o.start || clip.start >= o.end, qPrintable(where + QStringLiteral(" holds speech of its own")));
        }
    }
}

QTEST_GUILESS_MAIN(WordAlignerTest)
#include "tst_wordaligner.moc"
