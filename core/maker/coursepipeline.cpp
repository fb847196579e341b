#include "core/maker/coursepipeline.h"
#include "core/base/errors.h"
#include "core/maker/audiodecoder.h"
#include "core/maker/coursewriter.h"
#include "core/maker/readings.h"
#include "core/maker/sourcetext.h"
#include "core/maker/synthesizer.h"
#include "core/maker/wordsource.h"

#include <QFileInfo>

namespace wf {
namespace {

const QString ReadingWords = QStringLiteral("正在读取词表");
const QString ProposingReadings = QStringLiteral("正在补全读音");
const QString Speaking = QStringLiteral("正在合成语音");
const QString Decoding = QStringLiteral("正在解码录音");
const QString Finding = QStringLiteral("正在查找单词");

bool cueFileByName(const QString &path)
{
    return cueFileSuffixes().contains(QFileInfo(path).suffix().toLower());
}

// The words file's rows; *timed when they came with their marks. `seconds` (> 0 when known) is the
// recording's length, which ends the last line of an LRC file.
bool readWords(const CourseRequest &request, double seconds, std::vector<DraftRow> *rows, bool *timed, QString *error)
{
    rows->clear();
    *timed = false;
    if (request.wordsAs != WordsFile::WordList) {
        QString cueError;
        if (readCueFile(request.words, rows, &cueError, seconds) && !rows->empty()) {
            *timed = true;
            return true;
        }
        if (request.wordsAs == WordsFile::Cues || cueFileByName(request.words))
            return fail(error, cueError.isEmpty() ? QStringLiteral("文件里没有单词：%1").arg(QFileInfo(request.words).fileName())
                                                  : cueError);
        rows->clear();
    }
    if (!readWordList(request.words, rows, error))
        return false;
    if (rows->empty())
        return fail(error, QStringLiteral("文件里没有单词：%1").arg(QFileInfo(request.words).fileName()));
    return true;
}

// Readings the rows lack, proposed by the dictionary; false when cancelled.
bool fillReadings(std::vector<DraftRow> *rows, const MakingProgress &progress, QStringList *notes)
{
    if (!lacksReadings(*rows))
        return true;
    progress.report(0, ProposingReadings);
    ReadingDictionary dictionary;
    if (!dictionary.available()) {
        *notes << QStringLiteral("没有找到读音词典（MeCab），缺少的读音请自己填写。");
        return true;
    }
    return proposeReadings(rows, dictionary, [&] { return progress.stopped(); });
}

// Accents the rows lack, proposed for their readings by the accent dictionary; false when cancelled.
bool fillAccents(std::vector<DraftRow> *rows, const MakingProgress &progress, QStringList *notes)
{
    progress.report(0, QStringLiteral("正在推测重音"));
    if (QString why; !proposeAccents(rows, &why, [&] { return progress.stopped(); })) {
        if (progress.stopped())
            return false;
        *notes << QStringLiteral("重音没有推测（%1），请自己填写。").arg(why);
    }
    return true;
}

bool speak(const CourseRequest &request, const MakingProgress &progress, CourseResult *result)
{
    progress.report(0, Speaking);
    Synthesis speech;
    if (!synthesize(spokenTexts(result->rows), request.synthFolder, &speech,
                    [&](double f) { progress.report(f, Speaking); return !progress.stopped(); }, &result->error)) {
        result->cancelled = progress.stopped();
        return false;
    }
    if (speech.marks.size() != result->rows.size())
        return fail(&result->error, QStringLiteral("语音合成只给出了 %1 个单词的时间。").arg(speech.marks.size()));
    placeMarks(&result->rows, speech.marks);
    result->recording = speech.file;
    result->engine = speech.engine;
    result->notes.prepend(QStringLiteral("没有录音：单词由 %1 合成朗读。").arg(speech.engine));
    return true;
}

bool decode(const MakingProgress &progress, CourseResult *result)
{
    progress.report(0, Decoding);
    auto pcm = std::make_shared<Pcm>();
    const bool decoded = decodeAudio(result->recording, AnalysisRate, pcm.get(), [&](double f, std::size_t done) {
        if (progress.decoded)
            progress.decoded(*pcm, done, false);
        progress.report(f, Decoding);
        return !progress.stopped();
    }, &result->error);
    if (!decoded) {
        result->cancelled = progress.stopped();
        return false;
    }
    if (progress.decoded)
        progress.decoded(*pcm, pcm->samples.size(), true);
    result->pcm = std::move(pcm);
    return true;
}

// The cues' marks against the recording they belong to.
bool cuesWithin(const QString &path, const std::vector<DraftRow> &rows, double seconds, QString *error)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].end > seconds + MarksPastTheEnd)
            return fail(error, QStringLiteral("%1 第 %2 条（%3）的结束时间 %4 秒超出了录音的长度（%5 秒）。")
                                   .arg(wordfile::shownName(path))
                                   .arg(i + 1)
                                   .arg(rows[i].jp)
                                   .arg(rows[i].end, 0, 'f', 3)
                                   .arg(seconds, 0, 'f', 3));
    return true;
}

// The rows found in the recording, and what the learner should check of them.
void place(const Pcm &pcm, const MakingProgress &progress, CourseResult *result)
{
    progress.report(1, Finding);
    const bool listed = !result->rows.empty();
    result->placement = placeRows(pcm, &result->rows);
    const WordPlacement &placed = *result->placement;
    if (!listed) {
        result->notes << QStringLiteral("录音中找到 %1 段语音，请填写每一行的文字。").arg(result->rows.size());
    } else if (!placed.fits()) {
        result->notes << QStringLiteral("词表和录音不完全对得上（录音中找到 %1 段语音，词表有 %2 个单词）：%3 的位置可疑，已用颜色标出，请听一听，必要时移动标记。")
                             .arg(placed.stretches)
                             .arg(result->rows.size())
                             .arg(doubtfulRowNames(result->rows));
    }
}

// The cues read again now that the recording's length is known (it ends the last line of an LRC
// file), and held against it.
bool timeCues(const CourseRequest &request, CourseResult *result)
{
    CourseRequest again = request;
    again.wordsAs = WordsFile::Cues;
    std::vector<DraftRow> cues;
    bool timed = false;
    if (!readWords(again, result->pcm->seconds(), &cues, &timed, &result->error))
        return false;
    for (size_t i = 0; i < cues.size() && i < result->rows.size(); ++i) {
        result->rows[i].start = cues[i].start;
        result->rows[i].end = cues[i].end;
    }
    return cuesWithin(request.words, result->rows, result->pcm->seconds(), &result->error);
}

CourseResult cancelledResult()
{
    CourseResult result;
    result.cancelled = true;
    return result;
}

} // namespace

QStringList cueFileSuffixes()
{
    return {QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("lrc")};
}

QStringList wordListSuffixes()
{
    return {QStringLiteral("txt"), QStringLiteral("tsv"), QStringLiteral("csv"), QStringLiteral("kvtml")};
}

CourseResult makeCourseRows(const CourseRequest &request, const MakingProgress &progress)
{
    CourseResult result;
    result.recording = request.recording;
    if (!request.recording.isEmpty() && !checkRecordingFormat(request.recording, &result.error))
        return result;
    bool cues = false; // the rows came with the marks of a file with times
    if (request.rows) {
        result.rows = *request.rows;
    } else if (!request.words.isEmpty()) {
        progress.report(0, ReadingWords);
        if (!readWords(request, 0, &result.rows, &cues, &result.error))
            return result;
        if (!fillReadings(&result.rows, progress, &result.notes))
            return cancelledResult();
    }
    if (!fillAccents(&result.rows, progress, &result.notes))
        return cancelledResult();

    if (request.recording.isEmpty()) {
        if (cues) {
            // A file with times belongs to a recording.
            result.ok = true;
            result.notes << QStringLiteral("已读入 %1 行字幕。请再打开它们所属的录音。").arg(result.rows.size());
            return result;
        }
        if (!speak(request, progress, &result))
            return result.cancelled ? cancelledResult() : result;
    }
    if (!decode(progress, &result))
        return result.cancelled ? cancelledResult() : result;
    if (cues && !timeCues(request, &result))
        return result;
    if (!request.rows && !cues && result.engine.isEmpty())
        place(*result.pcm, progress, &result);
    if (progress.stopped())
        return cancelledResult();
    result.ok = true;
    return result;
}

CourseResult findWords(const Pcm &pcm, std::vector<DraftRow> rows, const MakingProgress &progress)
{
    if (progress.stopped())
        return cancelledResult();
    CourseResult result;
    result.rows = std::move(rows);
    place(pcm, progress, &result);
    if (progress.stopped())
        return cancelledResult();
    if (result.placement->marks.empty()) {
        result.rows.clear();
        result.placement.reset();
        result.notes.clear();
        result.error = QStringLiteral("录音中没有找到语音。");
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace wf
