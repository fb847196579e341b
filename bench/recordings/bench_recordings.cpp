// The course maker on recordings made from real speech: a folder of single spoken words
// (tN_WORD.mp3, WORD in Hepburn romaji with long vowels doubled) and short dialogues
// (tN_listening_K.mp3) is joined into the recordings learners bring, each of 30 words. The words are
// the samples that say one form; those that say a word's forms one after another, a second or so
// apart, make a case of their own:
//   joined-tN     the words of lesson N one after another, each file with its own silences
//   sentences     a dialogue after every third word
//   intro         a dialogue before the list
//   twice         every word read twice
//   short-pauses  the words without their own silences, 150-250 ms apart
//   music         joined words over chord music (sox synth) 10 dB under the speech
//   64kbit        joined words as a 64 kbit/s 22 kHz mono MP3
//   numbers       the shortest words of three morae or less (as number words are), every third read twice
//   forms         samples that say several forms, joined (a clip holds all of them)
//   synthesized   kana words spoken by espeak-ng with 0.2-1.5 s pauses
// Every recording is an MP3 (128 kbit/s 44.1 kHz unless said otherwise), decoded as the maker does,
// and the maker's clips are judged against where each word's own sound lies: a clip is clean when it
// holds the whole word, touches no other speech and adds at most 500 ms on either side.
// Usage: bench_recordings SAMPLES [KEEP]   (KEEP: a folder that receives every recording made, with
// a .tsv beside it: one line per word, its start and end in seconds, and its name)
// "clean" is the maker's clips with the words' readings spoken as models, "unheard" without them,
// "sox" sox's silence effect at the level and least pause whose count of stretches fits the list best,
// "sox-best" at the setting of the grid that gives the most clean clips (a splitter tuned to the truth).
// For looking closer: BENCH_WARP=1 lists how unlike each model sounds to its word and the next; BENCH_VERBOSE=1 lists the unclean clips and doubtful rows (BENCH_BEFORE=1 also
// the former finder's), BENCH_LEVELS=1 how each detection level fits and how many words some one to
// three of its stretches could clip clean (BENCH_LEVELS=N also lists level N's stretches), BENCH_ONLY=NAME
// runs one case, BENCH_DRAW=N draws other words, BENCH_SAMPLES=1 lists each sample's silences, and
// BENCH_SOX=1 lists the count of every sox setting, BENCH_PROFILE=tN_WORD prints that sample's levels and where its own sound was taken to lie,
// BENCH_TRUTH_DB=N takes a sample's own sound as its frames within N dB of its loudest (35), BENCH_SOX_PAD=S pads sox's stretches by S seconds (0.25).
#include "core/maker/audiodecoder.h"
#include "core/maker/speechfinder.h"
#include "core/maker/wordaligner.h"
#include "speechrecording.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace wf;
using namespace wf::testing;

namespace {

constexpr int kRate = 16000;
constexpr double kTolerance = 0.010; // a clip may miss this much of a word's own sound (one frame)
constexpr double kMaxExtra = 0.5;

// One recording of the folder, decoded, with where its own sound lies.
struct Sample
{
    QString name;  // the romaji word, or "listening"
    Pcm pcm;
    double start = 0, end = 0; // its own sound, seconds
    double morae = 0;
    QString kana;
};

// Morae of a Hepburn word: every vowel, a syllable-final n, the first of a doubled consonant.
double romajiMorae(const QString &word)
{
    const QString vowels = QStringLiteral("aiueo");
    double morae = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        const QChar next = i + 1 < word.size() ? word[i + 1] : QChar();
        if (vowels.contains(c))
            morae += 1;
        else if (c == QLatin1Char('n') && !vowels.contains(next) && next != QLatin1Char('y'))
            morae += 1;
        else if (c != QLatin1Char('n') && c == next)
            morae += 1;
    }
    return std::max(1.0, morae);
}

// The hiragana of a Hepburn word ("_" parts two words), for the synthesizer to speak.
QString romajiKana(const QString &word)
{
    static const char *const table[][2] = {
        {"kya", "きゃ"}, {"kyu", "きゅ"}, {"kyo", "きょ"}, {"sha", "しゃ"}, {"shi", "し"}, {"shu", "しゅ"}, {"she", "しぇ"}, {"sho", "しょ"},
        {"cha", "ちゃ"}, {"chi", "ち"}, {"chu", "ちゅ"}, {"che", "ちぇ"}, {"cho", "ちょ"}, {"tsu", "つ"}, {"nya", "にゃ"}, {"nyu", "にゅ"},
        {"nyo", "にょ"}, {"hya", "ひゃ"}, {"hyu", "ひゅ"}, {"hyo", "ひょ"}, {"mya", "みゃ"}, {"myu", "みゅ"}, {"myo", "みょ"}, {"rya", "りゃ"},
        {"ryu", "りゅ"}, {"ryo", "りょ"}, {"gya", "ぎゃ"}, {"gyu", "ぎゅ"}, {"gyo", "ぎょ"}, {"bya", "びゃ"}, {"byu", "びゅ"}, {"byo", "びょ"},
        {"pya", "ぴゃ"}, {"pyu", "ぴゅ"}, {"pyo", "ぴょ"}, {"ja", "じゃ"}, {"ji", "じ"}, {"ju", "じゅ"}, {"je", "じぇ"}, {"jo", "じょ"},
        {"fa", "ふぁ"}, {"fi", "ふぃ"}, {"fu", "ふ"}, {"fe", "ふぇ"}, {"fo", "ふぉ"}, {"ti", "てぃ"}, {"di", "でぃ"}, {"tu", "とぅ"}, {"du", "どぅ"},
        {"ka", "か"}, {"ki", "き"}, {"ku", "く"}, {"ke", "け"}, {"ko", "こ"}, {"sa", "さ"}, {"su", "す"}, {"se", "せ"}, {"so", "そ"},
        {"ta", "た"}, {"te", "て"}, {"to", "と"}, {"na", "な"}, {"ni", "に"}, {"nu", "ぬ"}, {"ne", "ね"}, {"no", "の"},
        {"ha", "は"}, {"hi", "ひ"}, {"he", "へ"}, {"ho", "ほ"}, {"ma", "ま"}, {"mi", "み"}, {"mu", "む"}, {"me", "め"}, {"mo", "も"},
        {"ya", "や"}, {"yu", "ゆ"}, {"yo", "よ"}, {"ra", "ら"}, {"ri", "り"}, {"ru", "る"}, {"re", "れ"}, {"ro", "ろ"},
        {"wa", "わ"}, {"wo", "を"}, {"ga", "が"}, {"gi", "ぎ"}, {"gu", "ぐ"}, {"ge", "げ"}, {"go", "ご"}, {"za", "ざ"}, {"zu", "ず"},
        {"ze", "ぜ"}, {"zo", "ぞ"}, {"da", "だ"}, {"de", "で"}, {"do", "ど"}, {"ba", "ば"}, {"bi", "び"}, {"bu", "ぶ"}, {"be", "べ"},
        {"bo", "ぼ"}, {"pa", "ぱ"}, {"pi", "ぴ"}, {"pu", "ぷ"}, {"pe", "ぺ"}, {"po", "ぽ"}, {"va", "ゔぁ"}, {"vi", "ゔぃ"},
        {"a", "あ"}, {"i", "い"}, {"u", "う"}, {"e", "え"}, {"o", "お"}, {"_", " "}, {"-", " "}};
    QString out;
    const QString w = word.toLower();
    for (qsizetype i = 0; i < w.size();) {
        if (i + 1 < w.size() && w[i] == w[i + 1] && w[i] != QLatin1Char('n') && !QStringLiteral("aiueo_-").contains(w[i])) {
            out += QStringLiteral("っ");
            ++i;
            continue;
        }
        bool found = false;
        for (const auto &row : table) {
            const QString r = QString::fromUtf8(row[0]);
            if (w.mid(i, r.size()) == r) {
                out += QString::fromUtf8(row[1]);
                i += r.size();
                found = true;
                break;
            }
        }
        if (!found) {
            if (w[i] == QLatin1Char('n'))
                out += QStringLiteral("ん");
            ++i;
        }
    }
    return out;
}

std::vector<double> frameDb(const Pcm &pcm, int frame)
{
    std::vector<double> levels;
    for (std::size_t at = 0; at + std::size_t(frame) <= pcm.samples.size(); at += std::size_t(frame)) {
        double sum = 0;
        for (int i = 0; i < frame; ++i)
            sum += double(pcm.samples[at + std::size_t(i)]) * pcm.samples[at + std::size_t(i)];
        levels.push_back(10 * std::log10(sum / frame + 1e-12));
    }
    return levels;
}

// Where a single recording's own sound lies, in 10 ms frames: from the first to the last run of
// frames within 35 dB of its loudest frame that reaches 20 dB of it (a syllable; many of these files
// say the word twice, or two forms of it, about a second apart: the clip must hold all it says),
// each run widened by a neighbouring run within 0.25 s that reaches 30 dB of the loudest and lasts
// 40 ms (a soft ending); the file's clicks and breaths, and a fragment of another take at its
// edge, stay out.
void findOwnSound(Sample *s)
{
    const std::vector<double> levels = frameDb(s->pcm, kRate / 100);
    if (levels.empty())
        return;
    const double peak = *std::max_element(levels.begin(), levels.end());
    static const double below = qEnvironmentVariableIsSet("BENCH_TRUTH_DB") ? qEnvironmentVariable("BENCH_TRUTH_DB").toDouble() : 35;
    struct Run
    {
        int begin, end;
        double top;
    };
    std::vector<Run> runs;
    for (int i = 0; i < int(levels.size());) {
        if (levels[std::size_t(i)] < peak - below) {
            ++i;
            continue;
        }
        Run r{i, i, -1e9};
        while (r.end < int(levels.size()) && levels[std::size_t(r.end)] >= peak - below)
            r.top = std::max(r.top, levels[std::size_t(r.end++)]);
        runs.push_back(r);
        i = r.end;
    }
    auto syllable = [&](const Run &r) { return r.top >= peak - 20 && r.end - r.begin >= 3; };
    // The syllables in groups parted by 0.3 s; a group at either edge that lasts under 0.15 s is a
    // fragment of another take or a click, not the word.
    std::vector<std::pair<std::size_t, std::size_t>> groups; // first and last run of each
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (syllable(runs[i])) {
            if (!groups.empty() && runs[i].begin - runs[groups.back().second].end < 30)
                groups.back().second = i;
            else
                groups.push_back({i, i});
        }
    const auto fragment = [&](const std::pair<std::size_t, std::size_t> &g) { return runs[g.second].end - runs[g.first].begin < 15; };
    while (groups.size() > 1 && fragment(groups.back()))
        groups.pop_back();
    while (groups.size() > 1 && fragment(groups.front()))
        groups.erase(groups.begin());
    if (groups.empty())
        return;
    std::size_t first = groups.front().first, last = groups.back().second;
    auto soft = [&](const Run &r, int gap) { return r.top >= peak - (below - 5) && r.end - r.begin >= 4 && gap <= 25; };
    while (first > 0 && soft(runs[first - 1], runs[first].begin - runs[first - 1].end))
        --first;
    while (last + 1 < runs.size() && soft(runs[last + 1], runs[last + 1].begin - runs[last].end))
        ++last;
    s->start = runs[first].begin * 0.01;
    s->end = std::min(s->pcm.seconds(), runs[last].end * 0.01);
}

// The pauses of 0.2 s or more inside a sample's own sound (frames 35 dB under its loudest), seconds.
std::vector<double> innerPauses(const Sample &s)
{
    const std::vector<double> levels = frameDb(s.pcm, kRate / 100);
    const double peak = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    std::vector<double> gaps;
    int quiet = 0;
    for (int f = int(s.start * 100); f < int(s.end * 100) && f < int(levels.size()); ++f) {
        if (levels[std::size_t(f)] < peak - 35) {
            ++quiet;
            continue;
        }
        if (quiet >= 20)
            gaps.push_back(quiet * 0.01);
        quiet = 0;
    }
    return gaps;
}

// A sample that says one form: no pause of half a second inside it. The others say a word's forms
// one after another (くる … きます … きた), a list of their own rather than one word of a list.
bool saysOneForm(const Sample &s)
{
    const std::vector<double> gaps = innerPauses(s);
    return std::none_of(gaps.begin(), gaps.end(), [](double g) { return g >= 0.5; });
}

// The first `seconds` or so of a dialogue, cut where 0.3 s of it lie 35 dB under its loudest.
Sample sentenceOf(const Sample &dialogue, double seconds)
{
    Sample s;
    s.name = dialogue.name;
    s.pcm.rate = kRate;
    const std::vector<double> levels = frameDb(dialogue.pcm, kRate / 100);
    const double peak = *std::max_element(levels.begin(), levels.end());
    std::size_t first = 0;
    while (first < levels.size() && levels[first] < peak - 35)
        ++first;
    std::size_t cut = std::min(levels.size(), first + std::size_t(seconds * 100));
    for (int quiet = 0; cut < levels.size() && quiet < 30; ++cut)
        quiet = levels[cut] < peak - 35 ? quiet + 1 : 0;
    cut -= 30;
    std::size_t last = cut;
    while (last > first && levels[last - 1] < peak - 35)
        --last;
    const std::size_t from = first > 50 ? first - 50 : 0, to = std::min(levels.size(), cut + 20);
    s.pcm.samples.assign(dialogue.pcm.samples.begin() + std::ptrdiff_t(from * kRate / 100),
                         dialogue.pcm.samples.begin() + std::ptrdiff_t(to * kRate / 100));
    s.start = double(first - from) * 0.01;
    s.end = double(last - from) * 0.01;
    return s;
}

struct Piece
{
    const Sample *sample;
    bool word;      // a word of the list (else other speech: a dialogue, a second reading)
    bool trimmed;   // only its own sound, without the file's silences
    double pauseBefore = 0;
};

struct Case
{
    QString name;
    std::vector<Piece> pieces;
    bool music = false;
    bool lowRate = false;
    // made:
    Pcm pcm;
    std::vector<Mark> words;  // each word's own sound
    std::vector<Mark> speech; // every other stretch of speech
    std::vector<double> morae;
    QStringList kana;
};

void join(Case *c)
{
    std::vector<float> &out = c->pcm.samples;
    c->pcm.rate = kRate;
    // An added pause holds noise as quiet as the files' own pauses (about -70 dBFS), not digital silence.
    std::mt19937 random(41);
    std::normal_distribution<float> hiss(0.0f, float(std::pow(10.0, -70.0 / 20)));
    for (const Piece &p : c->pieces) {
        for (long i = std::lround(p.pauseBefore * kRate); i > 0; --i)
            out.push_back(hiss(random));
        const std::size_t from = p.trimmed ? std::size_t(p.sample->start * kRate) : 0;
        const std::size_t to = p.trimmed ? std::size_t(p.sample->end * kRate) : p.sample->pcm.samples.size();
        const double at = double(out.size()) / kRate - double(from) / kRate;
        out.insert(out.end(), p.sample->pcm.samples.begin() + std::ptrdiff_t(from),
                   p.sample->pcm.samples.begin() + std::ptrdiff_t(to));
        const Mark own{at + p.sample->start, at + p.sample->end};
        if (p.word) {
            c->words.push_back(own);
            c->morae.push_back(p.sample->morae);
            c->kana << p.sample->kana;
        } else {
            c->speech.push_back(own);
        }
    }
    out.resize(out.size() + kRate / 2, 0.0f);
}

bool addMusic(Case *c, const QTemporaryDir &dir, QString *error)
{
    // Four held chords of 1.6 s, looped under the whole recording.
    const QStringList chords{QStringLiteral("C3 E3 G3 C4"), QStringLiteral("A2 C3 E3 A3"), QStringLiteral("F2 A2 C3 F3"),
                             QStringLiteral("G2 B2 D3 G3")};
    QStringList files;
    for (qsizetype i = 0; i < chords.size(); ++i) {
        const QString file = dir.filePath(QStringLiteral("chord%1.wav").arg(i));
        QStringList args{QStringLiteral("-n"), QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"), QStringLiteral("1"),
                         QStringLiteral("-b"), QStringLiteral("16"), file, QStringLiteral("synth"), QStringLiteral("1.6")};
        for (const QString &note : chords[i].split(QLatin1Char(' ')))
            args << QStringLiteral("sine") << note;
        args << QStringLiteral("fade") << QStringLiteral("0.05") << QStringLiteral("1.6") << QStringLiteral("0.05");
        if (!runTool(QStringLiteral("sox"), args, error))
            return false;
        files << file;
    }
    const QString loop = dir.filePath(QStringLiteral("chords.wav"));
    if (!runTool(QStringLiteral("sox"), files + QStringList{loop}, error))
        return false;
    Pcm music;
    if (!readWave(loop, &music, error))
        return false;
    // The speech's level: of its 10 ms frames within 25 dB of the loudest, the mean power.
    double speech = 0, under = 0;
    std::size_t speechCount = 0;
    const int frame = kRate / 100;
    std::vector<double> powers;
    for (const Mark &w : c->words)
        for (std::size_t at = std::size_t(w.start * kRate); at + std::size_t(frame) <= std::size_t(w.end * kRate) && at + std::size_t(frame) <= c->pcm.samples.size(); at += std::size_t(frame)) {
            double sum = 0;
            for (int i = 0; i < frame; ++i)
                sum += double(c->pcm.samples[at + std::size_t(i)]) * c->pcm.samples[at + std::size_t(i)];
            powers.push_back(sum / frame);
        }
    const double loudest = powers.empty() ? 0 : *std::max_element(powers.begin(), powers.end());
    for (double p : powers)
        if (p >= loudest * std::pow(10.0, -25.0 / 10)) {
            speech += p;
            ++speechCount;
        }
    for (float s : music.samples)
        under += double(s) * s;
    const double gain = std::sqrt((speech / double(std::max<std::size_t>(1, speechCount))) / (under / double(music.samples.size()))) * std::pow(10.0, -10.0 / 20);
    for (std::size_t i = 0; i < c->pcm.samples.size(); ++i)
        c->pcm.samples[i] += float(gain * music.samples[i % music.samples.size()]);
    return true;
}

bool encode(Case *c, const QString &folder, QString *mp3, QString *error)
{
    const QString base = QDir(folder).filePath(QString(c->name).replace(QLatin1Char(' '), QLatin1Char('-')));
    const QString wave = base + QStringLiteral(".wav");
    *mp3 = base + QStringLiteral(".mp3");
    if (!writeWave(wave, c->pcm.samples, c->pcm.rate, error))
        return false;
    const QStringList args = c->lowRate ? QStringList{QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"),
                                                      QStringLiteral("64"), QStringLiteral("--resample"), QStringLiteral("22.05"), wave, *mp3}
                                        : QStringList{QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                                      QStringLiteral("--resample"), QStringLiteral("44.1"), wave, *mp3};
    if (!runTool(QStringLiteral("lame"), args, error))
        return false;
    QFile::remove(wave);
    QFile truth(base + QStringLiteral(".tsv"));
    if (truth.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&truth);
        std::size_t w = 0;
        for (const Piece &p : c->pieces)
            if (p.word) {
                out << QString::number(c->words[w].start, 'f', 3) << '\t' << QString::number(c->words[w].end, 'f', 3) << '\t'
                    << p.sample->name << '\n';
                ++w;
            }
    }
    return true;
}

// Clean: holds the word's own sound whole, touches no other speech, adds at most 0.5 s either side.
int cleanClips(const std::vector<Mark> &clips, const Case &c, QStringList *faults)
{
    std::vector<Mark> others = c.speech;
    int clean = 0;
    for (std::size_t i = 0; i < c.words.size(); ++i) {
        if (i >= clips.size()) {
            *faults << QStringLiteral("%1: no clip").arg(i + 1);
            continue;
        }
        const Mark &clip = clips[i], &w = c.words[i];
        bool ok = clip.start <= w.start + kTolerance && clip.end >= w.end - kTolerance && clip.start >= w.start - kMaxExtra
                  && clip.end <= w.end + kMaxExtra;
        for (std::size_t j = 0; ok && j < c.words.size(); ++j)
            ok = j == i || clip.end <= c.words[j].start || clip.start >= c.words[j].end;
        for (std::size_t j = 0; ok && j < others.size(); ++j)
            ok = clip.end <= others[j].start || clip.start >= others[j].end;
        clean += ok;
        if (ok)
            continue;
        // Why: what of the word it misses, what it adds, what other speech it touches.
        QStringList why;
        if (clip.end <= w.start || clip.start >= w.end)
            why << QStringLiteral("elsewhere");
        else {
            if (clip.start > w.start + kTolerance)
                why << QStringLiteral("misses %1 s before").arg(clip.start - w.start, 0, 'f', 2);
            if (clip.end < w.end - kTolerance)
                why << QStringLiteral("misses %1 s after").arg(w.end - clip.end, 0, 'f', 2);
        }
        if (clip.start < w.start - kMaxExtra || clip.end > w.end + kMaxExtra)
            why << QStringLiteral("too wide");
        for (std::size_t j = 0; j < c.words.size(); ++j)
            if (j != i && clip.end > c.words[j].start && clip.start < c.words[j].end)
                why << QStringLiteral("touches word %1").arg(j + 1);
        for (const Mark &o : others)
            if (clip.end > o.start && clip.start < o.end)
                why << QStringLiteral("touches other speech");
        *faults << QStringLiteral("%1: %2-%3 for %4-%5 (%6)").arg(i + 1).arg(clip.start, 0, 'f', 2).arg(clip.end, 0, 'f', 2)
                       .arg(w.start, 0, 'f', 2).arg(w.end, 0, 'f', 2).arg(why.join(QStringLiteral(", ")));
    }
    return clean;
}

// The baseline: sox's `silence` effect splitting the recording into one file per stretch, at the
// setting of a small grid (level, least pause) whose count of stretches is nearest the word count
// (the middle one of the equally near). Where each stretch lay is read from a
// second channel holding a ramp far under every level tried (so it never counts as sound), whose
// value is the time. Each stretch is clipped with 0.25 s either
// side (BENCH_SOX_PAD=S sets it), never past the midpoint of the pause to its neighbour.
std::vector<Mark> clipsOf(const std::vector<Mark> &parts, double seconds)
{
    static const double kSoxPad = qEnvironmentVariableIsSet("BENCH_SOX_PAD") ? qEnvironmentVariable("BENCH_SOX_PAD").toDouble() : 0.25;
    std::vector<Mark> clips;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double before = i > 0 ? (parts[i - 1].end + parts[i].start) / 2 : 0;
        const double after = i + 1 < parts.size() ? (parts[i].end + parts[i + 1].start) / 2 : seconds;
        clips.push_back({std::max(before, parts[i].start - kSoxPad), std::min(after, parts[i].end + kSoxPad)});
    }
    return clips;
}

// `every` receives the clips of every setting tried (for the best a tuned splitter could do).
std::vector<Mark> soxSplit(const Pcm &pcm, int words, const QString &folder, QString *setting, std::vector<std::vector<Mark>> *every)
{
    const QString in = QDir(folder).filePath(QStringLiteral("sox-in.f32"));
    const double ramp = 1e-5 / std::max(1.0, pcm.seconds()); // seconds to the ramp's value
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        std::vector<float> frames;
        frames.reserve(pcm.samples.size() * 2);
        for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
            frames.push_back(pcm.samples[i]);
            frames.push_back(float(double(i) / pcm.rate * ramp));
        }
        f.write(reinterpret_cast<const char *>(frames.data()), qint64(frames.size() * sizeof(float)));
    }
    const QStringList raw{QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"), QStringLiteral("floating-point"),
                          QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-r"),
                          QString::number(pcm.rate)};
    std::vector<std::pair<QString, std::vector<Mark>>> tied; // the settings nearest the word count
    int bestOff = 1 << 30;
    for (double levelDb : {-60.0, -55.0, -50.0, -45.0, -40.0, -35.0, -30.0, -25.0})
        for (double pause : {0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.7, 1.0}) {
            QDir out(QDir(folder).filePath(QStringLiteral("sox-out")));
            out.removeRecursively();
            QDir().mkpath(out.path());
            const QString level = QString::number(100 * std::pow(10.0, levelDb / 20), 'f', 4) + QLatin1Char('%');
            QString error;
            if (!runTool(QStringLiteral("sox"), raw + QStringList{in} + raw + QStringList{out.filePath(QStringLiteral("part.f32")),
                              QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.02"), level, QStringLiteral("1"),
                              QString::number(pause, 'f', 2), level, QStringLiteral(":"), QStringLiteral("newfile"), QStringLiteral(":"),
                              QStringLiteral("restart")}, &error)) {
                std::fprintf(stderr, "sox: %s\n", qPrintable(error));
                return {};
            }
            std::vector<Mark> parts;
            for (const QString &name : out.entryList({QStringLiteral("part*.f32")}, QDir::Files, QDir::Name)) {
                QFile f(out.filePath(name));
                if (!f.open(QIODevice::ReadOnly) || f.size() < qint64(4 * sizeof(float)))
                    continue;
                const QByteArray bytes = f.readAll();
                const auto *v = reinterpret_cast<const float *>(bytes.constData());
                const std::size_t n = std::size_t(bytes.size()) / sizeof(float) / 2;
                // sox lets out the samples of its detection window in their ring's order at a
                // stretch's onset: the file's start is the median of the times the ramp tells less
                // each sample's place in the file.
                std::vector<double> starts;
                for (std::size_t k = 0; k < n; k += 16)
                    starts.push_back(v[2 * k + 1] / ramp - double(k) / pcm.rate);
                std::nth_element(starts.begin(), starts.begin() + std::ptrdiff_t(starts.size() / 2), starts.end());
                const double start = starts[starts.size() / 2];
                parts.push_back({start, start + double(n) / pcm.rate});
            }
            if (qEnvironmentVariableIsSet("BENCH_SOX")) // every setting's count
                std::printf("    sox %g dB %g s: %zu\n", levelDb, pause, parts.size());
            every->push_back(clipsOf(parts, pcm.seconds()));
            const int off = std::abs(int(parts.size()) - words);
            if (off < bestOff) {
                bestOff = off;
                tied.clear();
            }
            if (off == bestOff)
                tied.push_back({QStringLiteral("%1 dB %2 s").arg(levelDb).arg(pause), parts});
        }
    // Of the settings equally near, the middle one (levels from low to high, pauses from short to long).
    if (tied.empty())
        return {};
    *setting = tied[tied.size() / 2].first;
    return clipsOf(tied[tied.size() / 2].second, pcm.seconds());
}

// One line: the clean clips now and with the one-stretch-per-word finder before, the doubtful rows,
// and the stretches found without a list, now and before.
void report(const Case &c, const Pcm &pcm, const QString &scratch, bool verbose)
{
    if (qEnvironmentVariableIsSet("BENCH_LEVELS")) { // how each level fits
        const StretchDetector detector(pcm);
        for (double level : StretchDetector::levels()) {
            const std::vector<SpeechStretch> st = detector.at(level);
            std::vector<double> lengths;
            for (const SpeechStretch &x : st)
                lengths.push_back(x.seconds());
            std::sort(lengths.begin(), lengths.end());
            double bestCost = 1e18, bestPace = 0;
            for (double pace = 0.05; pace < 0.3; pace *= 1.15) {
                const Alignment a = alignWords(st, c.morae, pace);
                if (a.cost < bestCost) {
                    bestCost = a.cost;
                    bestPace = pace;
                }
            }
            if (qEnvironmentVariable("BENCH_LEVELS") == QString::number(level)) {
                for (const SpeechStretch &x : st)
                    std::printf("    %.2f-%.2f", x.start, x.end);
                std::printf("\n");
            }
            // How many words some one to three consecutive stretches would clip clean.
            int reachable = 0;
            for (std::size_t w = 0; w < c.words.size(); ++w) {
                bool found = false;
                for (std::size_t j = 0; j < st.size() && !found; ++j)
                    for (std::size_t k = j; k < st.size() && k < j + 3 && !found; ++k) {
                        const Mark clip{st[j].start - 0.1, st[k].end + 0.1};
                        std::vector<Mark> one(c.words.size(), Mark{-1, -1});
                        one[w] = clip;
                        QStringList ignored;
                        Case alone = c;
                        alone.words = {c.words[w]};
                        for (std::size_t o = 0; o < c.words.size(); ++o)
                            if (o != w)
                                alone.speech.push_back(c.words[o]);
                        found = cleanClips({clip}, alone, &ignored) == 1;
                    }
                reachable += found;
            }
            std::printf("  level %4.0f: %3zu stretches, median %.2f s, best cost %.1f at %.3f s a mora, %d words reachable\n", level, st.size(),
                        lengths.empty() ? 0 : lengths[lengths.size() / 2], bestCost, bestPace, reachable);
        }
    }
    std::vector<SpokenModel> models;
    QString error;
    if (!speakModels(c.kana, pcm.rate, &models, &error))
        std::fprintf(stderr, "no models: %s\n", qPrintable(error));
    const WordPlacement placed = placeWords(pcm, c.morae, {}, models);
    const WordPlacement plain = placeWords(pcm, c.morae);
    const WordPlacement free = placeWords(pcm, {});
    QStringList faults, before, plainFaults;
    const int clean = cleanClips(placed.marks, c, &faults);
    const int cleanPlain = cleanClips(plain.marks, c, &plainFaults);
    if (qEnvironmentVariableIsSet("BENCH_WARP")) { // how unlike each model sounds to its word and to the next
        const SpeechFeatures heard(pcm);
        for (std::size_t w = 0; w < c.words.size() && w < models.size(); ++w) {
            if (models[w].pcm.samples.empty())
                continue;
            const SpeechFeatures model(models[w].pcm);
            const int from = model.frameAt(models[w].start), to = model.frameAt(models[w].end);
            auto d = [&](const Mark &m) { return warpDistance(model, from, to, heard, heard.frameAt(m.start), heard.frameAt(m.end)); };
            std::printf("    %-12s own %.1f next %.1f\n", qPrintable(c.kana[qsizetype(w)]), d(c.words[w]),
                        w + 1 < c.words.size() ? d(c.words[w + 1]) : 0.0);
        }
    }
    const int was = cleanClips(findSpeech(pcm, int(c.morae.size())), c, &before);
    QString setting;
    QStringList soxFaults;
    std::vector<std::vector<Mark>> every;
    const int sox = cleanClips(soxSplit(pcm, int(c.words.size()), scratch, &setting, &every), c, &soxFaults);
    int soxBest = 0;
    for (const std::vector<Mark> &clips : every) {
        QStringList ignored;
        soxBest = std::max(soxBest, cleanClips(clips, c, &ignored));
    }
    const long doubtful = std::count(placed.doubtful.begin(), placed.doubtful.end(), true);
    std::printf("%-14s %6zu %8d %8d %8d %8d %8d %8ld %8zu %8zu %8.1f\n", qPrintable(c.name), c.words.size(), clean, cleanPlain, was, sox,
                soxBest, doubtful, free.marks.size(), findSpeech(pcm, 0).size(), pcm.seconds());
    if (verbose)
        std::printf("    sox at %s%s%s\n", qPrintable(setting), soxFaults.isEmpty() ? "" : ": ", qPrintable(soxFaults.join(QStringLiteral("; "))));
    if (verbose)
        for (const QString &f : faults)
            std::printf("    %s\n", qPrintable(f));
    if (verbose && !before.isEmpty() && qEnvironmentVariableIsSet("BENCH_BEFORE"))
        std::printf("    before: %s\n", qPrintable(before.join(QStringLiteral("; "))));
    if (verbose) {
        QStringList d;
        for (std::size_t i = 0; i < placed.doubtful.size(); ++i)
            if (placed.doubtful[i])
                d << QString::number(i + 1);
        if (!d.isEmpty())
            std::printf("    doubtful: %s\n", qPrintable(d.join(QLatin1Char(' '))));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_recordings SAMPLES [KEEP]\n");
        return 2;
    }
    const QDir samples(QString::fromLocal8Bit(argv[1]));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    QTemporaryDir scratch;
    const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    QDir().mkpath(keep);

    // The samples, by lesson.
    std::vector<Sample> all;
    const QRegularExpression named(QStringLiteral("^t(\\d+)_(.+)\\.mp3$"));
    QString error;
    for (const QString &file : samples.entryList({QStringLiteral("t*_*.mp3")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = named.match(file);
        if (!m.hasMatch())
            continue;
        Sample s;
        s.name = QStringLiteral("t%1_%2").arg(m.captured(1), m.captured(2));
        if (!decodeAudio(samples.filePath(file), kRate, &s.pcm, {}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        findOwnSound(&s);
        if (qEnvironmentVariable("BENCH_PROFILE") == s.name) { // the sample's levels, 20 ms a step
            const std::vector<double> levels = frameDb(s.pcm, kRate / 50);
            for (std::size_t i = 0; i < levels.size(); ++i)
                std::printf("%.2f %.0f%s\n", i * 0.02, levels[i], i * 0.02 >= s.start && i * 0.02 < s.end ? " *" : "");
            return 0;
        }
        if (qEnvironmentVariableIsSet("BENCH_SAMPLES")) { // each sample's silences and its pauses inside
            QStringList gaps;
            for (double gap : innerPauses(s))
                gaps << QString::number(gap, 'f', 2);
            std::printf("SAMPLE %-22s lead %.2f own %.2f tail %.2f gaps %s\n", qPrintable(s.name), s.start, s.end - s.start,
                        s.pcm.seconds() - s.end, qPrintable(gaps.join(QLatin1Char(' '))));
        }
        s.morae = romajiMorae(QString(m.captured(2)).remove(QLatin1Char('_')));
        s.kana = romajiKana(m.captured(2));
        all.push_back(std::move(s));
    }
    std::vector<const Sample *> lesson[5], numbers, forms;
    std::vector<Sample> sentences, titles;
    for (const Sample &s : all) {
        if (s.name.contains(QStringLiteral("listening"))) {
            sentences.push_back(sentenceOf(s, 3));
            titles.push_back(sentenceOf(s, 6));
        }
        else if (!saysOneForm(s))
            forms.push_back(&s);
        else if (const int n = s.name.mid(1, 1).toInt(); n >= 1 && n <= 4)
            lesson[n].push_back(&s);
    }
    // Short words, as number words are: the 30 shortest of the folder, in the folder's order.
    {
        std::vector<const Sample *> words;
        for (const Sample &s : all)
            if (!s.name.contains(QStringLiteral("listening")) && s.morae <= 3 && saysOneForm(s))
                words.push_back(&s);
        std::stable_sort(words.begin(), words.end(), [](const Sample *a, const Sample *b) { return a->end - a->start < b->end - b->start; });
        words.resize(std::min<std::size_t>(30, words.size()));
        std::sort(words.begin(), words.end(), [](const Sample *a, const Sample *b) { return a->name < b->name; });
        numbers = words;
    }
    if (sentences.empty() || numbers.size() < 30 || std::any_of(lesson + 1, lesson + 5, [](const auto &l) { return l.size() < 30; })) {
        std::fprintf(stderr, "too few samples in %s\n", argv[1]);
        return 1;
    }
    // 30 words of a lesson, the same ones for every run; BENCH_DRAW=N draws others (for checking a
    // change on words it was not tried on).
    const unsigned draw = qEnvironmentVariableIntValue("BENCH_DRAW");
    auto thirty = [&](int n, unsigned seed) {
        std::vector<const Sample *> words = lesson[n];
        std::shuffle(words.begin(), words.end(), std::mt19937(seed + draw));
        words.resize(std::min<std::size_t>(30, words.size()));
        return words;
    };
    auto joined = [](const std::vector<const Sample *> &words) {
        std::vector<Piece> pieces;
        for (const Sample *s : words)
            pieces.push_back({s, true, false, 0});
        return pieces;
    };

    std::vector<Case> cases;
    for (int n = 1; n <= 4; ++n)
        cases.push_back({QStringLiteral("joined-t%1").arg(n), joined(thirty(n, 7)), false, false, {}, {}, {}, {}});
    {
        Case c{QStringLiteral("sentences"), {}, false, false, {}, {}, {}, {}};
        const std::vector<const Sample *> words = thirty(2, 11);
        for (std::size_t i = 0; i < words.size(); ++i) {
            c.pieces.push_back({words[i], true, false, 0});
            if (i % 3 == 2)
                c.pieces.push_back({&sentences[(i / 3) % sentences.size()], false, false, 0});
        }
        cases.push_back(c);
    }
    {
        Case c{QStringLiteral("intro"), joined(thirty(3, 13)), false, false, {}, {}, {}, {}};
        c.pieces.insert(c.pieces.begin(), Piece{&titles[4 % titles.size()], false, false, 0});
        cases.push_back(c);
    }
    {
        Case c{QStringLiteral("twice"), {}, false, false, {}, {}, {}, {}};
        for (const Sample *s : thirty(4, 17)) {
            c.pieces.push_back({s, true, false, 0});
            c.pieces.push_back({s, false, false, 0});
        }
        cases.push_back(c);
    }
    {
        Case c{QStringLiteral("short-pauses"), {}, false, false, {}, {}, {}, {}};
        std::mt19937 random(19);
        std::uniform_real_distribution<double> pause(0.15, 0.25);
        for (const Sample *s : thirty(1, 19))
            c.pieces.push_back({s, true, true, c.pieces.empty() ? 0.5 : pause(random)});
        cases.push_back(c);
    }
    cases.push_back({QStringLiteral("music"), joined(thirty(2, 23)), true, false, {}, {}, {}, {}});
    cases.push_back({QStringLiteral("64kbit"), joined(thirty(3, 29)), false, true, {}, {}, {}, {}});
    {
        Case c{QStringLiteral("numbers"), {}, false, false, {}, {}, {}, {}};
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            c.pieces.push_back({numbers[i], true, false, 0});
            if (i % 3 == 1)
                c.pieces.push_back({numbers[i], false, false, 0});
        }
        cases.push_back(c);
    }
    {
        std::vector<const Sample *> words = forms;
        std::shuffle(words.begin(), words.end(), std::mt19937(37 + draw));
        words.resize(std::min<std::size_t>(30, words.size()));
        cases.push_back({QStringLiteral("forms"), joined(words), false, false, {}, {}, {}, {}});
    }

    std::printf("%-14s %6s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "recording", "words", "clean", "unheard", "before", "sox", "sox-best", "doubtful", "found",
                "before", "seconds");
    const QString only = qEnvironmentVariable("BENCH_ONLY"); // one case alone
    for (Case &c : cases) {
        if (!only.isEmpty() && c.name != only)
            continue;
        join(&c);
        if (c.music && !addMusic(&c, scratch, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QString mp3;
        Pcm pcm;
        if (!encode(&c, keep, &mp3, &error) || !decodeAudio(mp3, kRate, &pcm, {}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        report(c, pcm, scratch.path(), verbose);
    }

    // Synthesized speech, as the maker's own tests make it.
    {
        WordVoice voice;
        QStringList words = kanaWords();
        words << QStringLiteral("さかな") << QStringLiteral("ねこ") << QStringLiteral("いぬ");
        SpeechMix mix;
        Case c{QStringLiteral("synthesized"), {}, false, false, {}, {}, {}, {}};
        if (!mixSpeech(voice, words, randomPauses(int(words.size()) - 1, 31), 0.8, -40, 31, &mix, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        c.pcm = mix.pcm;
        c.words = mix.truth;
        for (const QString &w : words)
            c.morae.push_back(double(moraCount(w)));
        c.kana = words;
        QString mp3;
        Pcm pcm;
        if (!encode(&c, keep, &mp3, &error) || !decodeAudio(mp3, kRate, &pcm, {}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        report(c, pcm, scratch.path(), verbose);
    }
    return 0;
}
