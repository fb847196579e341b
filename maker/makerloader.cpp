#include "maker/makerloader.h"
#include "core/pitch/pitchtracker.h"

namespace wf {

MakerLoader::MakerLoader(QObject *parent)
    : QObject(parent)
{
    connect(&m_worker, &Worker::progress, this, &MakerLoader::progress);
}

MakerLoader::~MakerLoader() = default; // the worker cancels and waits

void MakerLoader::start(const CourseRequest &request)
{
    m_worker.stop();
    m_worker.start([this, request](WorkerTask &task) {
        CourseResult result = loadWith(request, [&task] { return task.cancelled(); },
                                       [&task](double f, const QString &stage) { task.progress(f, stage); },
                                       [this, &task](std::vector<Peak> peaks) { task.post([this, peaks] { emit peaksArrived(peaks); }); });
        if (result.ok && result.pcm && !task.cancelled()) {
            task.progress(1, QStringLiteral("正在分析音调"));
            result.contour = semitoneContour(*result.pcm);
        }
        return result;
    }, [this](const CourseResult &result) { emit finished(result); });
}

bool MakerLoader::findAgain(std::shared_ptr<const Pcm> pcm, std::vector<DraftRow> rows)
{
    return m_worker.start([pcm = std::move(pcm), rows = std::move(rows)](WorkerTask &task) mutable {
        MakingProgress progress;
        progress.cancelled = [&task] { return task.cancelled(); };
        progress.stage = [&task](double f, const QString &stage) { task.progress(f, stage); };
        return findWords(*pcm, std::move(rows), progress);
    }, [this](const CourseResult &result) { emit wordsFound(result); });
}

CourseResult MakerLoader::load(const CourseRequest &request, const std::atomic<bool> &cancelled,
                               const std::function<void(double, const QString &)> &progress,
                               const std::function<void(std::vector<Peak>)> &peaks)
{
    return loadWith(request, [&cancelled] { return cancelled.load(); }, progress, peaks);
}

CourseResult MakerLoader::loadWith(const CourseRequest &request, const std::function<bool()> &cancelled,
                                   const std::function<void(double, const QString &)> &progress,
                                   const std::function<void(std::vector<Peak>)> &peaks)
{
    std::unique_ptr<PeakBuilder> builder;
    MakingProgress making;
    making.cancelled = cancelled;
    making.stage = progress;
    making.decoded = [&](const Pcm &pcm, std::size_t decoded, bool complete) {
        if (!builder)
            builder = std::make_unique<PeakBuilder>(pcm.rate);
        std::vector<Peak> chunk = complete ? builder->finish(pcm.samples.data(), decoded)
                                           : builder->feed(pcm.samples.data(), decoded);
        if (!chunk.empty())
            peaks(std::move(chunk));
    };
    return makeCourseRows(request, making);
}

} // namespace wf
