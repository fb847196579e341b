/*
 * Compares an attempt with its model and carries the result to and from JSON. warpPath() comes
 * first: its path feeds toneSimilarity(), which gives the figure, and alignToModel(), whose tone
 * on the model's frames is what unexpectedFalls() expects. A NaN tone means an unvoiced frame
 * throughout; it becomes null in JSON and NaN again when read. ShadowingAnalysis gathers the
 * results and words them for the learner. The functions keep no state between calls.
 */
#include "core/shadowing/shadowing.h"
#include "core/base/errors.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wf {

namespace {

constexpr float unvoiced = std::numeric_limits<float>::quiet_NaN();

// Only the dimensions both vectors have are compared; the surplus of a longer one is ignored.
// Differences of 3 and 4 give 5.
double distance(const std::vector<float> &a, const std::vector<float> &b)
{
    double d = 0;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        d += double(a[i] - b[i]) * double(a[i] - b[i]);
    return std::sqrt(d);
}

// JSON has no NaN, so an unvoiced frame is written as null. It keeps its place because the index
// is the frame number.
QJsonArray numbers(const std::vector<float> &values, int decimals)
{
    QJsonArray out;
    const double scale = std::pow(10.0, decimals);
    for (const float v : values)
        out.append(std::isnan(v) ? QJsonValue() : QJsonValue(std::round(double(v) * scale) / scale));
    return out;
}

// What is not a number becomes unvoiced instead of being dropped, which would shift all later
// frames. A value that is no array gives an empty list.
std::vector<float> numbers(const QJsonValue &value)
{
    std::vector<float> out;
    for (const QJsonValue &v : value.toArray())
        out.push_back(v.isDouble() ? float(v.toDouble()) : unvoiced);
    return out;
}

QJsonObject trackToJson(const ShadowTrack &track)
{
    return {{QStringLiteral("tone"), numbers(track.tone, 2)}, {QStringLiteral("level"), numbers(track.level, 3)}};
}

std::optional<ShadowTrack> trackFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    ShadowTrack t{numbers(value[QStringLiteral("tone")]), numbers(value[QStringLiteral("level")])};
    // size() looks at level alone, so unequal lengths are refused here; otherwise a loop up to
    // size() could run past the end of tone.
    if (t.tone.size() != t.level.size())
        return std::nullopt;
    // A level has no unvoiced state, so a null becomes silence.
    for (float &l : t.level)
        l = std::isnan(l) ? 0.f : std::clamp(l, 0.f, 1.f);
    return t;
}

} // namespace

// Fills a table with the cheapest total from (0, 0) to each pair, then walks back from the last
// pair. Model 0, 2 against attempt 0, 0, 2 gives the rows 0, 0, 2 and 2, 2, 0, and the path (0,0),
// (0,1), (1,2). The table takes rows times columns doubles: 300 by 400 frames need 960,000 bytes.
WarpPath warpPath(const std::vector<std::vector<float>> &model, const std::vector<std::vector<float>> &attempt)
{
    const std::size_t rows = model.size(), cols = attempt.size();
    if (rows == 0 || cols == 0)
        return {};
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> cost(rows * cols, inf);
    auto at = [&](std::size_t i, std::size_t j) -> double & { return cost[i * cols + j]; };
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols; ++j) {
            // Only the first pair starts at no cost; infinity elsewhere forces each path to begin
            // there. Going row by row, the three neighbours used below are already final.
            double best = (i == 0 && j == 0) ? 0 : inf;
            if (i > 0)
                best = std::min(best, at(i - 1, j));
            if (j > 0)
                best = std::min(best, at(i, j - 1));
            if (i > 0 && j > 0)
                best = std::min(best, at(i - 1, j - 1));
            at(i, j) = best + distance(model[i], attempt[j]);
        }
    }
    WarpPath path;
    std::size_t i = rows - 1, j = cols - 1;
    while (true) {
        path.emplace_back(int(i), int(j));
        if (i == 0 && j == 0)
            break;
        // On an edge of the table only one direction is left; the other would take an unsigned
        // index below zero.
        if (i == 0)
            --j;
        else if (j == 0)
            --i;
        else {
            const double diag = at(i - 1, j - 1), up = at(i - 1, j), left = at(i, j - 1);
            // A tie goes to the diagonal, then to the step up, so equal costs still give one
            // definite path.
            if (diag <= up && diag <= left) {
                --i;
                --j;
            } else if (up <= left) {
                --i;
            } else {
                --j;
            }
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::optional<int> toneSimilarity(const std::vector<float> &modelTone, const std::vector<float> &attemptTone,
                                  const WarpPath &path)
{
    double score = 0;
    int counted = 0;
    for (const auto &[i, j] : path) {
        // Pairs that lie outside the tracks are passed over, so a path made from longer series
        // cannot index beyond them.
        if (i < 0 || j < 0 || std::size_t(i) >= modelTone.size() || std::size_t(j) >= attemptTone.size())
            continue;
        const float m = modelTone[std::size_t(i)], a = attemptTone[std::size_t(j)];
        if (std::isnan(m))
            continue;
        // Counted before the attempt is looked at, so silence where the model is voiced lowers the
        // mean. Differences of 0 and 1.5 semitones and one unvoiced attempt frame score 1, 0.5 and
        // 0, which gives 50.
        ++counted;
        if (!std::isnan(a))
            score += std::max(0.0, 1.0 - std::fabs(double(m) - a) / similarityFullOff);
    }
    if (counted == 0)
        return std::nullopt;
    return int(std::lround(100.0 * score / counted));
}

ShadowTrack alignToModel(const ShadowTrack &attempt, const WarpPath &path, std::size_t modelFrames)
{
    ShadowTrack out{std::vector<float>(modelFrames, unvoiced), std::vector<float>(modelFrames, 0.f)};
    std::vector<double> sum(modelFrames, 0);
    std::vector<int> voiced(modelFrames, 0);
    // Several pairs may share a model frame. Attempt tones 1, unvoiced and 3 with levels 0.2, 0.5
    // and 0.4 give it tone 2 and level 0.5: the unvoiced frame counts for the level but not for
    // the mean.
    for (const auto &[i, j] : path) {
        if (i < 0 || j < 0 || std::size_t(i) >= modelFrames || std::size_t(j) >= attempt.size())
            continue;
        const std::size_t m = std::size_t(i), a = std::size_t(j);
        out.level[m] = std::max(out.level[m], attempt.level[a]);
        if (a < attempt.tone.size() && !std::isnan(attempt.tone[a])) {
            sum[m] += attempt.tone[a];
            ++voiced[m];
        }
    }
    for (std::size_t m = 0; m < modelFrames; ++m)
        if (voiced[m] > 0)
            out.tone[m] = float(sum[m] / voiced[m]);
    return out;
}

std::vector<FallNote> unexpectedFalls(const std::vector<float> &modelTone, const std::vector<float> &alignedTone)
{
    const std::size_t n = std::min(modelTone.size(), alignedTone.size());
    std::vector<FallNote> notes;
    // Not -1, which would make frame 0 look like the continuation of an earlier fall.
    int lastFlagged = -2;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(alignedTone[i]) || std::isnan(modelTone[i]))
            continue;
        double biggest = 0;
        // Compares the frame with each later one in reach. Unvoiced frames between are skipped, so
        // a fall across a short gap is still found.
        for (std::size_t k = 1; k <= std::size_t(fallSpanFrames) && i + k < n; ++k) {
            const float a = alignedTone[i + k], m = modelTone[i + k];
            if (std::isnan(a) || std::isnan(m))
                continue;
            const double drop = double(alignedTone[i]) - a;
            const double modelDrop = double(modelTone[i]) - m;
            // An attempt going from 3.0 to 0.5 drops 2.5: it is noted when the model drops 0.4
            // over the same frames, but not when the model drops 1.5.
            if (drop >= fallSemitones && modelDrop < fallSemitones / 2)
                biggest = std::max(biggest, drop);
        }
        if (biggest <= 0)
            continue;
        // Frames 7, 8 and 9 with drops 2.1, 2.6 and 2.2 become one note at frame 9 with drop 2.6.
        // A frame without a fall between them starts a new note.
        if (int(i) == lastFlagged + 1 && !notes.empty()) { // the same fall, one frame nearer to it
            notes.back().frame = int(i);
            notes.back().drop = std::max(notes.back().drop, biggest);
        } else
            notes.push_back({int(i), biggest});
        lastFlagged = int(i);
    }
    return notes;
}

QString ShadowingAnalysis::fallText() const
{
    if (falls.empty())
        return {};
    QStringList where;
    for (const FallNote &f : falls)
        where << QStringLiteral("%1 秒处").arg(f.frame * shadowFrameSeconds, 0, 'f', 2);
    return QStringLiteral("你的音调在 %1下降了，示范在这里没有下降。").arg(where.join(QStringLiteral("、")));
}

QString ShadowingAnalysis::verdict() const
{
    if (!figure)
        return problem.isEmpty() ? QStringLiteral("没有可比较的声音。") : problem + QStringLiteral("。");
    // Falls come before the figure: even a figure of 95 gives the note about them.
    const QString falling = fallText();
    if (!falling.isEmpty())
        return falling;
    if (*figure >= 80)
        return QStringLiteral("音调和示范很接近。按 P 回放，按 R 重录。");
    if (*figure >= 50)
        return QStringLiteral("音调的高低大体跟上了示范。按 P 回放，对照示范再录一次（R）。");
    return QStringLiteral("音调的高低和示范差得较多。先听示范，再按 R 重录。");
}

QJsonObject analysisToJson(const ShadowingAnalysis &analysis)
{
    QJsonObject o{{QStringLiteral("model"), trackToJson(analysis.model)}};
    // Optional parts are left out when empty, and analysisFromJson() takes their absence as none.
    if (analysis.attempt.size() > 0)
        o.insert(QStringLiteral("attempt"), trackToJson(analysis.attempt));
    if (analysis.figure)
        o.insert(QStringLiteral("figure"), *analysis.figure);
    QJsonArray falls;
    for (const FallNote &f : analysis.falls)
        falls.append(QJsonObject{{QStringLiteral("frame"), f.frame}, {QStringLiteral("drop"), std::round(f.drop * 100) / 100}});
    o.insert(QStringLiteral("falls"), falls);
    if (!analysis.problem.isEmpty())
        o.insert(QStringLiteral("problem"), analysis.problem);
    if (analysis.accentType) {
        o.insert(QStringLiteral("accent"), *analysis.accentType);
        o.insert(QStringLiteral("reading"), analysis.accentReading);
    }
    return o;
}

// A broken track or a figure out of range refuses the whole answer, while a single unusable fall
// is just dropped. What passes has an attempt as long as its model and falls within the model's
// frames.
std::optional<ShadowingAnalysis> analysisFromJson(const QJsonObject &o, QString *why)
{
    ShadowingAnalysis a;
    const std::optional<ShadowTrack> model = trackFromJson(o.value(QStringLiteral("model")));
    if (!model) {
        fail(why, QStringLiteral("音调分析的结果无法读取"));
        return std::nullopt;
    }
    a.model = *model;
    if (o.contains(QStringLiteral("attempt"))) {
        const std::optional<ShadowTrack> attempt = trackFromJson(o.value(QStringLiteral("attempt")));
        if (!attempt || attempt->size() != a.model.size()) {
            fail(why, QStringLiteral("音调分析的结果无法读取"));
            return std::nullopt;
        }
        a.attempt = *attempt;
    }
    const QJsonValue figure = o.value(QStringLiteral("figure"));
    if (figure.isDouble()) {
        const double f = figure.toDouble();
        // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
        if (!(f >= 0 && f <= 100)) {
            fail(why, QStringLiteral("音调分析的结果无法读取"));
            return std::nullopt;
        }
        a.figure = int(f);
    }
    for (const QJsonValue &v : o.value(QStringLiteral("falls")).toArray()) {
        // A frame that is missing or not a whole number becomes -1 and fails the test below.
        const int frame = v[QStringLiteral("frame")].toInt(-1);
        if (frame >= 0 && std::size_t(frame) < a.model.size())
            a.falls.push_back({frame, v[QStringLiteral("drop")].toDouble()});
    }
    a.problem = o.value(QStringLiteral("problem")).toString();
    // Type 0 is a value of its own, distinct from no accent. A negative or fractional number
    // leaves both accent and reading unset.
    if (const QJsonValue accent = o.value(QStringLiteral("accent")); accent.isDouble() && accent.toInt(-1) >= 0) {
        a.accentType = accent.toInt();
        a.accentReading = o.value(QStringLiteral("reading")).toString();
    }
    return a;
}

// A clip of 3 s gives 4.8 s; from 21.9 s on the limit of 30 s holds. A negative, infinite or NaN
// length counts as 0 and leaves the margin of 0.8 s.
double shadowingSeconds(double clipSeconds)
{
    const double clip = std::isfinite(clipSeconds) ? std::max(0.0, clipSeconds) : 0.0;
    return std::min(shadowLongest, clip * 4 / 3 + shadowMargin);
}

} // namespace wf
