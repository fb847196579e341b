#include "core/daily/parametertuning.h"

#include "core/daily/memoryview.h"

namespace wf {

ParameterTuning::ParameterTuning(DataTree tree, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
{
}

ParameterTuning::~ParameterTuning()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool ParameterTuning::start()
{
    if (m_thread)
        return false;
    m_cancel = false;
    const DataTree tree = m_tree;
    m_thread = QThread::create([this, tree] {
        QString problem;
        MemoryView view(tree);
        const std::optional<std::vector<Review>> reviews = view.reviews(&problem);
        std::optional<ParameterFit> fit;
        if (reviews) {
            fit = fitParameters(*reviews, view.settings().parameters, view.days(),
                                [this](int done, int total) {
                                    QMetaObject::invokeMethod(this, [this, done, total] { emit progress(done, total); },
                                                              Qt::QueuedConnection);
                                    return !m_cancel.load();
                                },
                                &problem);
        }
        Outcome outcome = Outcome::Failed;
        if (fit && fit->improved()) {
            outcome = view.keepParameters(fit->parameters, &problem) ? Outcome::Kept : Outcome::Failed;
        } else if (fit) {
            outcome = Outcome::NotBetter;
        } else if (m_cancel) {
            outcome = Outcome::Cancelled;
        }
        const double before = fit ? fit->lossBefore : 0, after = fit ? fit->lossAfter : 0;
        QMetaObject::invokeMethod(this, [=, this] { done(outcome, before, after, problem); }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void ParameterTuning::done(Outcome outcome, double before, double after, const QString &problem)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    emit finished(outcome, before, after, problem);
}

} // namespace wf
