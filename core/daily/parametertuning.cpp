#include "core/daily/parametertuning.h"

#include "core/base/settingsfile.h"
#include "core/review/reviewsettings.h"

namespace wf {

ParameterTuning::ParameterTuning(DataTree tree, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
{
}

ParameterTuning::~ParameterTuning() = default; // the worker cancels a fit under way and waits for it

bool ParameterTuning::start()
{
    const DataTree tree = m_tree;
    return m_worker.start([this, tree](WorkerTask &task) {
        QString problem;
        SettingsFile file(tree.settingsFile());
        ReviewSettings settings = ReviewSettings::read(file);
        ReviewLog log(tree.historyDatabase());
        const std::optional<std::vector<Review>> reviews = log.all(&problem);
        std::optional<ParameterFit> fit;
        if (reviews) {
            fit = fitParameters(*reviews, settings.parameters, settings.days(),
                                [this, &task](int done, int total) {
                                    task.post([this, done, total] { emit progress(done, total); });
                                    return !task.cancelled();
                                },
                                &problem);
        }
        Fitted result{Outcome::Failed, fit ? fit->lossBefore : 0, fit ? fit->lossAfter : 0, problem};
        if (fit && fit->improved()) {
            settings.parameters = fit->parameters;
            result.outcome = settings.write(file, &result.problem) ? Outcome::Kept : Outcome::Failed;
        } else if (fit) {
            result.outcome = Outcome::NotBetter;
        } else if (task.cancelled()) {
            result.outcome = Outcome::Cancelled;
        }
        return result;
    }, [this](const Fitted &f) { emit finished(f.outcome, f.before, f.after, f.problem); });
}

} // namespace wf
