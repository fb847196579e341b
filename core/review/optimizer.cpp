/*
 * Turns a review log into one history per word, scores a set of parameters by how well it predicts
 * recall in those histories, and searches for better parameters with Adam. One template replays a
 * history through the model: with plain doubles it gives the loss, with Dual numbers the loss and
 * its gradient in the same pass. A fit splits the words by a hash, steps over the training part in
 * batches, then scores the starting and the fitted parameters on the held-back part. Histories are
 * handed around as pointers into one local list, which must not change meanwhile.
 */
#include "core/review/optimizer.h"
#include "core/base/errors.h"
#include "core/review/fsrsmodel.h"
#include "core/review/reviewsettings.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <random>

namespace wf {
namespace {

// Must equal the number of values in FsrsParameters, since meanLoss() hands one to addLoss() as an
// array of N doubles.
constexpr int N = 21;

// A number with its derivatives by the 21 parameters (forward-mode differentiation), so that the
// formulas written once for double give the gradient of the loss.
struct Dual
{
    // The value, and in d[i] its derivative by parameter i. A Dual made from a plain double keeps
    // d at zero, as a constant should; a parameter needs its own d[i] set to 1.
    double v = 0;
    std::array<double, N> d{};
    Dual() = default;
    Dual(double value) : v(value) {}
};

// The chain rule for a function of one Dual: `value` is f(a) and `factor` is f'(a). At a.v = 2,
// log() passes about 0.693 and 0.5, so every derivative is halved.
Dual scaled(const Dual &a, double value, double factor)
{
    Dual r(value);
    for (int i = 0; i < N; ++i)
        r.d[i] = a.d[i] * factor;
    return r;
}
Dual operator+(const Dual &a, const Dual &b)
{
    Dual r(a.v + b.v);
    for (int i = 0; i < N; ++i)
        r.d[i] = a.d[i] + b.d[i];
    return r;
}
Dual operator-(const Dual &a, const Dual &b)
{
    Dual r(a.v - b.v);
    for (int i = 0; i < N; ++i)
        r.d[i] = a.d[i] - b.d[i];
    return r;
}
Dual operator*(const Dual &a, const Dual &b)
{
    Dual r(a.v * b.v);
    for (int i = 0; i < N; ++i)
        r.d[i] = a.d[i] * b.v + b.d[i] * a.v;
    return r;
}
Dual operator/(const Dual &a, const Dual &b)
{
    Dual r(a.v / b.v);
    const double inv = 1 / b.v, q = a.v / (b.v * b.v);
    for (int i = 0; i < N; ++i)
        r.d[i] = a.d[i] * inv - b.d[i] * q;
    return r;
}
Dual operator+(const Dual &a, double b) { Dual r = a; r.v += b; return r; }
Dual operator+(double a, const Dual &b) { return b + a; }
Dual operator-(const Dual &a, double b) { return a + -b; }
Dual operator-(double a, const Dual &b) { return scaled(b, a - b.v, -1); }
Dual operator-(const Dual &a) { return scaled(a, -a.v, -1); }
Dual operator*(const Dual &a, double b) { return scaled(a, a.v * b, b); }
Dual operator*(double a, const Dual &b) { return b * a; }
Dual operator/(const Dual &a, double b) { return a * (1 / b); }
Dual operator/(double a, const Dual &b) { return scaled(b, a / b.v, -a / (b.v * b.v)); }
bool operator<(const Dual &a, const Dual &b) { return a.v < b.v; }
bool operator<(const Dual &a, double b) { return a.v < b; }
bool operator>(const Dual &a, double b) { return a.v > b; }
Dual exp(const Dual &a)
{
    const double e = std::exp(a.v);
    return scaled(a, e, e);
}
Dual log(const Dual &a) { return scaled(a, std::log(a.v), 1 / a.v); }
Dual pow(const Dual &a, const Dual &b)
{
    // a^b = e^(b ln a): d = a^b (b' ln a + b a' / a)
    const double value = std::pow(a.v, b.v), ln = std::log(a.v), k = b.v / a.v;
    // The base must be above zero: its logarithm and a division by it enter every derivative.
    Dual r(value);
    for (int i = 0; i < N; ++i)
        r.d[i] = value * (b.d[i] * ln + a.d[i] * k);
    return r;
}

// One word's reviews: whole days since the previous one (0 for the first) and the rating.
struct Step
{
    double days;
    int rating;
};
using History = std::vector<Step>;

// Gives each word's hash and history, in the order the words first appear. No history is empty,
// since a word is made only for a valid review; addLoss() reads h[0] relying on that.
std::vector<std::pair<quint32, History>> histories(const std::vector<Review> &log, const ReviewDays &days)
{
    QHash<std::pair<QString, QString>, int> index;
    std::vector<std::vector<const Review *>> byWord;
    for (const Review &r : log) {
        if (!isReviewTime(r.reviewedAt))
            continue;
        const auto key = std::make_pair(r.course, r.word);
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, int(byWord.size()));
            byWord.emplace_back();
        }
        byWord[size_t(*it)].push_back(&r);
    }
    std::vector<std::pair<quint32, History>> out;
    out.reserve(byWord.size());
    for (std::vector<const Review *> &reviews : byWord) {
        // Sorting must come before the days are taken, as each step is measured from the one
        // before it.
        std::stable_sort(reviews.begin(), reviews.end(),
                         [](const Review *a, const Review *b) { return a->reviewedAt < b->reviewedAt; });
        // FNV-1a of course and word: the same words are held back in every run and process.
        quint32 hash = 2166136261u;
        // The zero byte keeps course "ab" with word "c" apart from course "a" with word "bc".
        for (const QByteArray &part : {reviews[0]->course.toUtf8(), QByteArray(1, '\0'), reviews[0]->word.toUtf8()}) {
            for (char c : part)
                hash = (hash ^ quint8(c)) * 16777619u;
        }
        History h;
        h.reserve(reviews.size());
        for (size_t i = 0; i < reviews.size(); ++i)
            h.push_back({i ? double(std::max<qint64>(days.elapsed(reviews[i - 1]->reviewedAt, reviews[i]->reviewedAt), 0)) : 0,
                         int(reviews[i]->rating)});
        out.emplace_back(hash, std::move(h));
    }
    return out;
}

bool counted(const History &h, size_t i)
{
    return i > 0 && h[i].days > 0;
}

int countedReviews(const History &h)
{
    int n = 0;
    for (size_t i = 0; i < h.size(); ++i)
        n += counted(h, i);
    return n;
}

// Adds the log loss of a word's counted reviews to *sum (T: double or Dual).
template <typename T>
void addLoss(const std::array<T, N> &w, const History &h, T *sum)
{
    using std::log;
    const model::Formulas<T> f{w};
    typename model::Formulas<T>::State s = f.first(h[0].rating);
    for (size_t i = 1; i < h.size(); ++i) {
        // The prediction uses the memory as it was before this review, so the loss is added before
        // next() takes the rating in. Keeping R within 1e-6 of 0 and 1 leaves both logarithms
        // finite: one review costs at most about 13.8.
        if (counted(h, i)) {
            const T r = model::clampTo(f.retrievability(h[i].days, s.stability), 1e-6, 1 - 1e-6);
            *sum = *sum - (h[i].rating > 1 ? log(r) : log(1.0 - r));
        }
        s = f.next(s, h[i].days, h[i].rating);
    }
}

double meanLoss(const FsrsParameters &w, const std::vector<const History *> &words)
{
    double sum = 0;
    int n = 0;
    for (const History *h : words) {
        addLoss(w, *h, &sum);
        n += countedReviews(*h);
    }
    return n ? sum / n : 0;
}

void clampToBounds(FsrsParameters *w)
{
    const auto &bounds = fsrsParameterBounds();
    for (int i = 0; i < N; ++i)
        (*w)[size_t(i)] = std::clamp((*w)[size_t(i)], bounds[size_t(i)].first, bounds[size_t(i)].second);
}

} // namespace

double logLoss(const std::vector<Review> &log, const FsrsParameters &w, const ReviewDays &days)
{
    const auto words = histories(log, days);
    std::vector<const History *> all;
    for (const auto &[hash, h] : words)
        all.push_back(&h);
    return meanLoss(w, all);
}

std::optional<ParameterFit> fitParameters(const std::vector<Review> &log, const FsrsParameters &start,
                                          const ReviewDays &days, const std::function<bool(int done, int total)> &progress, QString *error)
{
    if (log.size() < size_t(MinReviewsToFit)) {
        fail(error, QStringLiteral("复习记录只有 %1 条，至少需要 %2 条才能优化参数").arg(log.size()).arg(MinReviewsToFit));
        return std::nullopt;
    }
    const auto words = histories(log, days);
    std::vector<const History *> training, heldBack;
    for (const auto &[hash, h] : words) {
        // Words without a counted review add nothing to the loss and go to neither side. A hash of
        // 10 is held back, one of 11 trains.
        if (countedReviews(h) > 0)
            (hash % 5 == 0 ? heldBack : training).push_back(&h);
    }
    if (training.empty() || heldBack.empty()) {
        fail(error, QStringLiteral("复习过的单词太少，无法留出一部分检验参数"));
        return std::nullopt;
    }

    // Mini-batches of words holding about BatchReviews counted reviews each, shuffled every epoch
    // by a fixed seed so that a fit is the same every time.
    constexpr int Epochs = 5, BatchReviews = 512;
    constexpr double LearningRate = 0.04, Beta1 = 0.9, Beta2 = 0.999, Epsilon = 1e-8;
    int trainingReviews = 0;
    for (const History *h : training)
        trainingReviews += countedReviews(*h);
    // Rounded up: 1300 training reviews make 3 batches an epoch and 15 steps in all. Words are
    // never split, so batches may overshoot 512 and an epoch can run out of words early.
    const int batchesPerEpoch = std::max(1, (trainingReviews + BatchReviews - 1) / BatchReviews);
    const int total = Epochs * batchesPerEpoch;

    model::settleVectorUnits();
    FsrsParameters w = start;
    clampToBounds(&w);
    std::array<double, N> m{}, v{};
    std::mt19937 random(20261215);
    std::vector<const History *> order = training;
    int step = 0;
    for (int epoch = 0; epoch < Epochs; ++epoch) {
        // The standard fixes the numbers mt19937 gives but not how std::shuffle uses them, so
        // shuffling by hand keeps the order the same with every library.
        for (size_t i = order.size(); i > 1; --i) // Fisher-Yates on the engine's own numbers
            std::swap(order[i - 1], order[size_t(random() % i)]);
        size_t next = 0;
        for (int batch = 0; batch < batchesPerEpoch && next < order.size(); ++batch) {
            std::array<Dual, N> dw;
            for (int i = 0; i < N; ++i) {
                dw[size_t(i)] = Dual(w[size_t(i)]);
                dw[size_t(i)].d[size_t(i)] = 1;
            }
            Dual sum;
            int n = 0;
            // The last batch takes all the words left, so that none is skipped in an epoch.
            while (next < order.size() && (n < BatchReviews || batch == batchesPerEpoch - 1)) {
                addLoss(dw, *order[next], &sum);
                n += countedReviews(*order[next++]);
            }
            ++step;
            // Adam, the rate falling along a half cosine over the whole fit.
            const double rate = LearningRate * 0.5 * (1 + std::cos(M_PI * (step - 1) / total));
            for (int i = 0; i < N; ++i) {
                const double g = n ? sum.d[size_t(i)] / n : 0;
                m[size_t(i)] = Beta1 * m[size_t(i)] + (1 - Beta1) * g;
                v[size_t(i)] = Beta2 * v[size_t(i)] + (1 - Beta2) * g * g;
                // Both averages start at zero and are too small at first; the division makes up
                // for it. At step 1, m is 0.1 g and 1 - Beta1 is 0.1, so mHat is g itself.
                const double mHat = m[size_t(i)] / (1 - std::pow(Beta1, step)), vHat = v[size_t(i)] / (1 - std::pow(Beta2, step));
                w[size_t(i)] -= rate * mHat / (std::sqrt(vHat) + Epsilon);
            }
            // Clamped after every step, so the next batch's gradient is taken at parameters within
            // the bounds.
            clampToBounds(&w);
            if (progress && !progress(step, total)) {
                fail(error, QStringLiteral("参数优化已取消"));
                return std::nullopt;
            }
        }
    }

    ParameterFit fit;
    // As the settings file keeps them, so that the loss is the one of the parameters kept.
    fit.parameters = parseParameters(parametersText(w)).value_or(w);
    // The start is scored as it was passed in, not as clamped for the fit.
    fit.lossBefore = meanLoss(start, heldBack);
    fit.lossAfter = meanLoss(fit.parameters, heldBack);
    fit.trainingReviews = trainingReviews;
    for (const History *h : heldBack)
        fit.heldBackReviews += countedReviews(*h);
    return fit;
}

} // namespace wf
