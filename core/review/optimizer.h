#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/review/fsrs.h"
#include "core/review/reviewlog.h"

namespace wf {

// Fitting the model's parameters to a learner's own log.
//
// The objective is the log loss (binary cross-entropy) of the predicted recall R at each review
// of a word after its first, recall being a rating of Hard or better; reviews on the learner's day
// of the previous one (where R is 1 whatever happens) are left out of it but still update the
// memory.
// A fifth of the words, chosen from their names (the same ones every time), is held back: the
// fit learns from the rest, and the held-back reviews tell whether the new parameters predict
// better than the old. Adam over mini-batches of words, with exact gradients, each parameter kept
// within fsrsParameterBounds().
constexpr int MinReviewsToFit = 1000;

struct ParameterFit
{
    FsrsParameters parameters{}; // the fitted parameters
    double lossBefore = 0;       // log loss of the held-back reviews with the starting parameters
    double lossAfter = 0;        // ... with the fitted ones
    int trainingReviews = 0, heldBackReviews = 0; // the reviews each loss counts
    // Whether the fitted parameters predict the held-back reviews better: keep them only then.
    bool improved() const { return lossAfter < lossBefore; }
};

// `progress` is called after each step with the steps done and their total; returning false
// cancels the fit. Nullopt with *error when the log holds fewer than MinReviewsToFit reviews, too
// few words to hold some back, or the fit was cancelled.
std::optional<ParameterFit> fitParameters(const std::vector<Review> &log, const FsrsParameters &start,
                                          const ReviewDays &days, const std::function<bool(int done, int total)> &progress, QString *error);

// The mean log loss of every review of the log that counts for the objective; 0 when none does.
double logLoss(const std::vector<Review> &log, const FsrsParameters &w, const ReviewDays &days);

} // namespace wf
