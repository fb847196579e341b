#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/worker.h"
#include "core/maker/coursepipeline.h"
#include "maker/peaks.h"

namespace wf {

// The maker window's side of the course-making pipeline (coursepipeline.h), on its worker thread:
// a load of what the learner opened, its waveform coming in while the recording decodes, and
// finding the words again in a recording already decoded. One at a time; progress() and the end
// come on the window's thread.
class MakerLoader : public QObject
{
    Q_OBJECT
public:
    explicit MakerLoader(QObject *parent = nullptr);
    ~MakerLoader() override; // cancels and waits for a running load

    // Starts a load; a load or search under way is cancelled and its result dropped.
    void start(const CourseRequest &request);
    // Places `rows` in `pcm` again (findWords); false, and nothing started, while one runs.
    bool findAgain(std::shared_ptr<const Pcm> pcm, std::vector<DraftRow> rows);
    void cancel() { m_worker.cancel(); }
    bool running() const { return m_worker.running(); }
    // Waits for the running load to end (its result is still delivered).
    void wait() { m_worker.wait(); }

    // The load itself, on the calling thread (what the worker runs): makeCourseRows(), the decoded
    // samples turned into the waveform's peaks as they come.
    static CourseResult load(const CourseRequest &request, const std::atomic<bool> &cancelled,
                             const std::function<void(double, const QString &)> &progress,
                             const std::function<void(std::vector<Peak>)> &peaks);

signals:
    void progress(double fraction, const QString &stage);
    void peaksArrived(const std::vector<Peak> &peaks);
    void finished(const wf::CourseResult &result);  // of start()
    void wordsFound(const wf::CourseResult &result); // of findAgain()

private:
    static CourseResult loadWith(const CourseRequest &request, const std::function<bool()> &cancelled,
                                 const std::function<void(double, const QString &)> &progress,
                                 const std::function<void(std::vector<Peak>)> &peaks);

    Worker m_worker;
};

} // namespace wf
