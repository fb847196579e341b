/*
 * Runs a parameter fit on the worker thread and reports back through signals. The task builds its
 * own MemoryView there, reads all reviews, fits, and stores the parameters only when the fit
 * improved.
 */
#include "core/daily/parametertuning.h"

#include "core/daily/memoryview.h"

namespace wf {

ParameterTuning::ParameterTuning(DataTree tree, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
{
}

ParameterTuning::~ParameterTuning() = default; // the worker cancels a fit under way and waits for it

bool ParameterTuning::start()
{
    // The task captures a copy, so the worker thread does not touch m_tree.
    const DataTree tree = m_tree;
    return m_worker.start([this, tree](WorkerTask &task) {
        QString problem;
        MemoryView view(tree);
        const std::optional<std::vector<Review>> reviews = view.reviews(&problem);
        std::optional<ParameterFit> fit;
        if (reviews) {
            fit = fitParameters(*reviews, view.settings().parameters, view.days(),
                                [this, &task](int done, int total) {
                                    // This callback runs within the task, so the signal is posted
                                    // instead of emitted here; the value returned tells the fit
                                    // whether to go on.
                                    task.post([this, done, total] { emit progress(done, total); });
                                    return !task.cancelled();
                                },
                                &problem);
        }
        Fitted result{Outcome::Failed, fit ? fit->lossBefore : 0, fit ? fit->lossAfter : 0, problem};
        if (fit && fit->improved()) {
            result.outcome = view.keepParameters(fit->parameters, &result.problem) ? Outcome::Kept : Outcome::Failed;
        } else if (fit) {
            // Cancelling is looked at only when there is no fit: one that completed before the
            // cancel took effect is still judged and kept.
            result.outcome = Outcome::NotBetter;
        } else if (task.cancelled()) {
            result.outcome = Outcome::Cancelled;
        }
        return result;
    }, [this](const Fitted &f) { emit finished(f.outcome, f.before, f.after, f.problem); });
}

} // namespace wf
