#pragma once
#include <QObject>
#include <QString>
#include "core/base/datatree.h"
#include "core/base/worker.h"
#include "core/review/optimizer.h"

namespace wf {

// Fits the memory model's parameters to the learner's review log on a worker thread, with
// progress and cancel, and keeps the fitted parameters in [review] parameters only when they
// predict the held-back reviews better than the parameters in use.
class ParameterTuning : public QObject
{
    Q_OBJECT
public:
    explicit ParameterTuning(DataTree tree, QObject *parent = nullptr);
    ~ParameterTuning() override; // cancels a fit under way and waits for it

    // Starts a fit; false (and nothing started) while one runs.
    bool start();
    void cancel() { m_worker.cancel(); }
    bool running() const { return m_worker.running(); }

    enum class Outcome { Kept, NotBetter, Failed, Cancelled };

signals:
    void progress(int done, int total);
    // When the fit ended: the log loss of the held-back reviews before and after (Kept, NotBetter),
    // or why it failed.
    void finished(wf::ParameterTuning::Outcome outcome, double lossBefore, double lossAfter, const QString &problem);

private:
    struct Fitted
    {
        Outcome outcome;
        double before, after;
        QString problem;
    };

    DataTree m_tree;
    Worker m_worker;
};

} // namespace wf
