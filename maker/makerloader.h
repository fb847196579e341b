#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "core/maker/coursedraft.h"
#include "core/maker/pcm.h"
#include "maker/peaks.h"



namespace wf {

// What the maker loads: a recording, a file of words (a word list or a file with times) or both,
// or an existing course's rows with its recording.
struct LoadRequest
{
    QString recording;                        // empty: the words are spoken by the synthesizer
    QString words;                            // a word list or cue file; empty: the recording alone
    std::optional<std::vector<DraftRow>> rows; // rows kept as they are (an existing course)
    QString synthFolder;                      // where a synthesized recording goes
};

struct LoadResult
{
    bool ok = false;
    bool cancelled = false;
    QString error;
    QString note;      // what the learner should know (synthesizer used, words not found ...)
    QString recording; // the recording the rows' marks refer to
    std::vector<DraftRow> rows;
    Pcm pcm;
    std::vector<float> contour; // the recording's pitch (semitoneContour), drawn over the waveform
};

// Loads on a worker thread: reads the words (readings the file lacks are proposed by the reading
// dictionary), speaks them when there is no recording, decodes the recording (its waveform comes
// in while it decodes), and finds the words in it: as many stretches as words for a word list,
// the cues' own marks for a file with times, every stretch of speech for a recording alone.
class MakerLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr int AnalysisRate = 16000;

    explicit MakerLoader(QObject *parent = nullptr);
    ~MakerLoader() override; // cancels and waits for a running load

    void start(const LoadRequest &request);
    void cancel();
    bool running() const { return m_thread != nullptr; }
    // Waits for the running load to end (its result is still delivered).
    void wait();

    // The work itself, on the calling thread (what the worker runs).
    static LoadResult load(const LoadRequest &request, const std::atomic<bool> &cancelled,
                           const std::function<void(double, const QString &)> &progress,
                           const std::function<void(std::vector<Peak>)> &peaks);

signals:
    void progress(double fraction, const QString &stage);
    void peaksArrived(const std::vector<Peak> &peaks);
    void finished(const wf::LoadResult &result);

private:
    QPointer<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace wf
