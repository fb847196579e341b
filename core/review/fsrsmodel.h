#pragma once
// The formulas of the memory model, written once for any number type: double for scheduling, a
// number that carries its derivatives for fitting the parameters (optimizer.cpp). Internal to
// wf_review; fsrs.h is the interface.
#include <array>
#include <cmath>

namespace wf::model {

// Before a long run of the formulas: a library call (SQLite, Qt's text conversions) may leave the
// upper halves of the vector registers in use, and on processors with AVX-512 the compiler's SSE
// code of the formulas then runs several times slower until they are cleared.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx")]] inline void clearUpperVectors()
{
    __builtin_ia32_vzeroupper();
}
inline void settleVectorUnits()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        clearUpperVectors();
}
#else
inline void settleVectorUnits() {}
#endif

constexpr double MinStability = 0.001;
constexpr double MaxStability = 36500;
constexpr double MinDifficulty = 1;
constexpr double MaxDifficulty = 10;

// lo and hi are plain numbers: a value held at a bound has no derivative.
template <typename T>
T clampTo(const T &x, double lo, double hi)
{
    if (x < lo)
        return T(lo);
    if (x > hi)
        return T(hi);
    return x;
}

// exp, log and pow are found by argument lookup for a T other than double.
template <typename T>
struct Formulas
{
    const std::array<T, 21> &w;

    // factor = 0.9^(-1/w20) - 1, so that R(S, S) = 0.9.
    T factor() const
    {
        using std::exp;
        return exp(-std::log(0.9) / w[20]) - 1.0;
    }
    // R(t, S) = (1 + factor * t / S)^(-w20)
    T retrievability(double days, const T &stability) const
    {
        using std::exp;
        using std::log;
        return exp(-w[20] * log(1.0 + factor() * days / stability));
    }
    // S0(G) = w[G-1]
    T initialStability(int rating) const { return clampTo(w[rating - 1], MinStability, MaxStability); }
    // D0(G) = w4 - e^(w5 (G-1)) + 1, unclamped (the mean reversion aims at D0(Easy) as it is).
    T rawInitialDifficulty(int rating) const
    {
        using std::exp;
        return w[4] - exp(w[5] * double(rating - 1)) + 1.0;
    }
    T initialDifficulty(int rating) const { return clampTo(rawInitialDifficulty(rating), MinDifficulty, MaxDifficulty); }
    // D' = w7 D0(4) + (1 - w7) (D + dD (10 - D) / 9), dD = -w6 (G - 3)
    T nextDifficulty(const T &d, int rating) const
    {
        const T delta = -w[6] * double(rating - 3);
        const T damped = d + delta * (10.0 - d) / 9.0;
        const T reverted = w[7] * rawInitialDifficulty(4) + (1.0 - w[7]) * damped;
        return clampTo(reverted, MinDifficulty, MaxDifficulty);
    }
    // S'r = S (1 + e^w8 (11 - D) S^-w9 (e^(w10 (1 - R)) - 1) [w15 if Hard] [w16 if Easy])
    T stabilityAfterRecall(const T &s, const T &d, const T &r, int rating) const
    {
        using std::exp;
        using std::pow;
        T grow = exp(w[8]) * (11.0 - d) * pow(s, -w[9]) * (exp(w[10] * (1.0 - r)) - 1.0);
        if (rating == 2)
            grow = grow * w[15];
        else if (rating == 4)
            grow = grow * w[16];
        return s * (grow + 1.0);
    }
    // S'f = w11 D^-w12 ((S + 1)^w13 - 1) e^(w14 (1 - R)), at most S / e^(w17 w18)
    T stabilityAfterLapse(const T &s, const T &d, const T &r) const
    {
        using std::exp;
        using std::pow;
        const T lapse = w[11] * pow(d, -w[12]) * (pow(s + 1.0, w[13]) - 1.0) * exp(w[14] * (1.0 - r));
        const T cap = s / exp(w[17] * w[18]);
        return lapse < cap ? lapse : cap;
    }
    // A review on the day of the previous one: S' = S e^(w17 (G - 3 + w18)) S^-w19, never below S
    // for Hard, Good and Easy (only Again lowers it on the day).
    T stabilitySameDay(const T &s, int rating) const
    {
        using std::exp;
        using std::pow;
        T increase = exp(w[17] * (double(rating - 3) + w[18])) * pow(s, -w[19]);
        if (rating >= 2 && increase < 1.0)
            increase = T(1.0);
        return s * increase;
    }

    struct State
    {
        T stability, difficulty;
    };
    State first(int rating) const { return {initialStability(rating), initialDifficulty(rating)}; }
    // The state after a review `days` whole days after the one that left `previous`.
    State next(const State &previous, double days, int rating) const
    {
        T s;
        if (days <= 0) {
            s = stabilitySameDay(previous.stability, rating);
        } else {
            const T r = retrievability(days, previous.stability);
            s = rating == 1 ? stabilityAfterLapse(previous.stability, previous.difficulty, r)
                            : stabilityAfterRecall(previous.stability, previous.difficulty, r, rating);
        }
        return {clampTo(s, MinStability, MaxStability), nextDifficulty(previous.difficulty, rating)};
    }
};

} // namespace wf::model
