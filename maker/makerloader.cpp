#include "maker/makerloader.h"
#include "core/pitch/pitchtracker.h"
#include "core/maker/audiodecoder.h"
#include "core/maker/readings.h"
#include "core/maker/wordaligner.h"
#include "core/maker/synthesizer.h"
#include "core/maker/wordsource.h"

#include <QFileInfo>
#include <QThread>

namespace wf {
namespace {

// A file with times by its name; other files are read as word lists unless they hold cues.
bool cueFileByName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("srt") || suffix == QLatin1String("vtt") || suffix == QLatin1String("lrc");
}

} // namespace

MakerLoader::MakerLoader(QObject *parent)
    : QObject(parent)
{
}

MakerLoader::~MakerLoader()
{
    cancel();
    wait();
}

void MakerLoader::cancel()
{
    if (m_cancelled)
        *m_cancelled = true;
}

void MakerLoader::wait()
{
    if (m_thread)
        m_thread->wait();
}

void MakerLoader::start(const LoadRequest &request)
{
    cancel();
    wait();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    QPointer<MakerLoader> self(this);
    auto post = [self](auto &&fn) {
        QMetaObject::invokeMethod(self.data(), [self, fn] {
            if (self)
                fn(self.data());
        }, Qt::QueuedConnection);
    };
    QThread *thread = QThread::create([request, cancelled, post] {
        LoadResult result = load(
            request, *cancelled,
            [post](double f, const QString &stage) { post([f, stage](MakerLoader *l) { emit l->progress(f, stage); }); },
            [post](std::vector<Peak> peaks) { post([peaks](MakerLoader *l) { emit l->peaksArrived(peaks); }); });
        if (result.ok && !*cancelled) {
            post([](MakerLoader *l) { emit l->progress(1, QStringLiteral("正在分析音调")); });
            result.contour = semitoneContour(result.pcm);
        }
        post([result, cancelled](MakerLoader *l) {
            if (l->m_cancelled == cancelled) {
                l->m_thread = nullptr;
                emit l->finished(result);
            }
        });
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    thread->start();
}

LoadResult MakerLoader::load(const LoadRequest &request, const std::atomic<bool> &cancelled,
                             const std::function<void(double, const QString &)> &progress,
                             const std::function<void(std::vector<Peak>)> &peaks)
{
    LoadResult result;
    result.recording = request.recording;
    bool timed = false;
    QStringList notes;

    if (request.rows) {
        result.rows = *request.rows;
        timed = true;
    } else if (!request.words.isEmpty()) {
        progress(0, QStringLiteral("正在读取词表"));
        QString cueError;
        if (readCueFile(request.words, &result.rows, &cueError) && !result.rows.empty()) {
            timed = true;
        } else if (cueFileByName(request.words)) {
            result.error = cueError;
            return result;
        } else {
            result.rows.clear();
            if (!readWordList(request.words, &result.rows, &result.error))
                return result;
        }
        if (result.rows.empty()) {
            result.error = QStringLiteral("文件里没有单词：%1").arg(QFileInfo(request.words).fileName());
            return result;
        }
        // Readings the file lacks, proposed by the dictionary.
        if (lacksReadings(result.rows)) {
            progress(0, QStringLiteral("正在补全读音"));
            ReadingDictionary dictionary;
            if (dictionary.available()) {
                if (!proposeReadings(&result.rows, dictionary, [&] { return bool(cancelled); })) {
                    result.cancelled = true;
                    return result;
                }
            } else {
                notes << QStringLiteral("没有找到读音词典（MeCab），缺少的读音请自己填写。");
            }
        }
    }

    if (request.recording.isEmpty()) {
        if (timed && !request.rows) {
            // A file with times belongs to a recording.
            result.ok = true;
            result.note = QStringLiteral("已读入 %1 行字幕。请再打开它们所属的录音。").arg(result.rows.size());
            return result;
        }
        Synthesis speech;
        progress(0, QStringLiteral("正在合成语音"));
        if (!synthesize(spokenTexts(result.rows), request.synthFolder, &speech,
                        [&](double f) { progress(f, QStringLiteral("正在合成语音")); return !cancelled; },
                        &result.error)) {
            result.cancelled = cancelled;
            return result;
        }
        placeMarks(&result.rows, speech.marks);
        result.recording = speech.file;
        timed = true;
        notes.prepend(QStringLiteral("没有录音：单词由 %1 合成朗读。").arg(speech.engine));
    }

    progress(0, QStringLiteral("正在解码录音"));
    PeakBuilder builder(AnalysisRate);
    const bool decoded = decodeAudio(result.recording, AnalysisRate, &result.pcm, [&](double f, std::size_t decoded) {
        std::vector<Peak> chunk = builder.feed(result.pcm.samples.data(), decoded);
        if (!chunk.empty())
            peaks(std::move(chunk));
        progress(f, QStringLiteral("正在解码录音"));
        return !cancelled;
    }, &result.error);
    if (!decoded) {
        result.cancelled = cancelled;
        return result;
    }
    if (std::vector<Peak> rest = builder.finish(result.pcm.samples.data(), result.pcm.samples.size()); !rest.empty())
        peaks(std::move(rest));

    if (!timed) {
        progress(1, QStringLiteral("正在查找单词"));
        const bool listed = !result.rows.empty();
        const WordPlacement placed = placeRows(result.pcm, &result.rows);
        if (!listed) {
            notes << QStringLiteral("录音中找到 %1 段语音，请填写每一行的文字。").arg(result.rows.size());
        } else if (!placed.fits()) {
            notes << QStringLiteral("词表和录音不完全对得上（录音中找到 %1 段语音，词表有 %2 个单词）：%3 的位置可疑，已用颜色标出，请听一听，必要时移动标记。")
                         .arg(placed.stretches)
                         .arg(result.rows.size())
                         .arg(doubtfulRowNames(result.rows));
        }
    }
    result.ok = true;
    result.note = notes.join(QLatin1Char(' '));
    return result;
}

} // namespace wf
