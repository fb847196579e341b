/*
 * Makes a course from a command-line request and prints its rows. makeCourse checks the request
 * and fills a CourseDraft, taking the times from a cue file, from words located in a recording, or
 * from synthesized speech. runMakeCourse saves the finished draft and then writes the rows to
 * stdout, while notices and errors go to stderr. It also owns the temporary folder, which must
 * last until the draft is saved.
 */
#include "startup/makecourse.h"
#include "core/base/datatree.h"
#include "core/base/errors.h"
#include "core/maker/audiodecoder.h"
#include "core/maker/coursewriter.h"
#include "core/maker/readings.h"
#include "core/maker/wordaligner.h"
#include "core/maker/synthesizer.h"
#include "core/maker/wordsource.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace wf {
namespace {

constexpr int AnalysisRate = 16000; // samples a second the recording is decoded to for finding words
constexpr double MarksPastTheEnd = 0.5; // cue marks may reach this far past the decoded end

// Returns false with the reason in *error; the draft may then be partly filled and must not be
// saved. The checks on the request itself come first, so a wrong option is reported before a long
// recording is decoded.
bool makeCourse(const DataTree &tree, const MakeCourseRequest &request, QTemporaryDir &scratch,
                CourseDraft *draft, QString *error)
{
    QTextStream err(stderr);
    if (request.name.trimmed().isEmpty())
        return fail(error, QStringLiteral("请用 --name 给出课程名称。"));
    if (!request.words.isEmpty() && !request.cues.isEmpty())
        return fail(error, QStringLiteral("--words 和 --cues 只能用一个。"));
    if (request.words.isEmpty() && request.cues.isEmpty())
        return fail(error, QStringLiteral("请用 --words 给出单词表，或用 --cues 给出带时间的文件。"));
    if (!request.cues.isEmpty() && request.audio.isEmpty())
        return fail(error, QStringLiteral("带时间的文件需要录音：请给出录音文件。"));
    if (request.list != QLatin1String("1") && request.list != QLatin1String("2"))
        return fail(error, QStringLiteral("--list 只能是 1 或 2。"));
    // The suffix is lowered before the lookup, so the case of the file name does not matter. This
    // looks at the name only; decodeAudio below has to cope with the content.
    if (!request.audio.isEmpty() && !DataTree::recordingSuffixes().contains(QFileInfo(request.audio).suffix().toLower()))
        return fail(error, QStringLiteral("录音 %1 的格式不能播放（可用：%2）。")
                               .arg(QFileInfo(request.audio).fileName(), DataTree::recordingSuffixes().join(QStringLiteral("、"))));
    draft->name = request.name;
    draft->list = request.list;
    // A key given by the user must be well formed and still free, and either failure stops the
    // run. Without one, a key is proposed from the name.
    if (request.key.isEmpty()) {
        draft->key = proposeCourseKey(tree, request.name);
    } else {
        if (!checkCourseKey(request.key, error))
            return false;
        if (!courseKeyFree(tree, request.key, error))
            return false;
        draft->key = request.key;
    }

    // Without a recording this stays empty. The branches that use it have audio: the cue file was
    // refused above without one, and word placement tests for it.
    Pcm pcm;
    if (!request.audio.isEmpty() && !decodeAudio(request.audio, AnalysisRate, &pcm, {}, error))
        return false;
    if (!request.cues.isEmpty()) {
        if (!readCueFile(request.cues, &draft->rows, error, pcm.seconds()))
            return false;
        // With a recording of 60 seconds a cue ending at 60.4 passes and one at 60.6 is refused.
        // The first offending row is reported, counted from 1.
        for (size_t i = 0; i < draft->rows.size(); ++i)
            if (draft->rows[i].end > pcm.seconds() + MarksPastTheEnd)
                return fail(error, QStringLiteral("第 %1 条（%2）的结束时间 %3 秒超出了录音的长度（%4 秒）。")
                                       .arg(i + 1)
                                       .arg(draft->rows[i].jp)
                                       .arg(draft->rows[i].end, 0, 'f', 3)
                                       .arg(pcm.seconds(), 0, 'f', 3));
    } else if (!readWordList(request.words, &draft->rows, error)) {
        return false;
    }

    proposeReadings(&draft->rows, ReadingDictionary());
    // A failure here is only a warning: the course is still made, without proposed accents.
    if (QString why; !proposeAccents(&draft->rows, &why))
        err << QStringLiteral("重音没有推测：%1").arg(why) << Qt::endl;

    // Cue rows already carry their times, so the recording is taken as it is.
    if (!request.cues.isEmpty()) {
        draft->recording = request.audio;
    } else if (!request.audio.isEmpty()) {
        // Works on the rows in place. A poor fit stops the run and names the doubtful rows, unless
        // --accept-doubtful was given; then the placement is kept as found.
        const WordPlacement placed = placeRows(pcm, &draft->rows);
        if (!placed.fits() && !request.acceptDoubtful)
            return fail(error, QStringLiteral("单词表和录音对不上（录音中找到 %1 段语音，单词表有 %2 个单词），这些行的位置可疑：%3。"
                                              "请检查单词表和录音；要照样保存，请加上 --accept-doubtful。")
                                   .arg(placed.stretches)
                                   .arg(draft->rows.size())
                                   .arg(doubtfulRowNames(draft->rows)));
        draft->recording = request.audio;
    } else {
        // No recording: every word is spoken.
        if (!scratch.isValid())
            return fail(error, QStringLiteral("无法建立临时文件夹：%1").arg(scratch.errorString()));
        Synthesis synthesis;
        if (!synthesize(spokenTexts(draft->rows), scratch.path(), &synthesis, {}, error))
            return false;
        err << QStringLiteral("语音合成：%1").arg(synthesis.engine) << Qt::endl;
        // Every row needs its own mark: 19 marks for 20 words would leave a word without a time,
        // so the run stops before placeMarks.
        if (synthesis.marks.size() != draft->rows.size())
            return fail(error, QStringLiteral("语音合成只给出了 %1 个单词的时间。").arg(synthesis.marks.size()));
        placeMarks(&draft->rows, synthesis.marks);
        draft->recording = synthesis.file;
    }
    return true;
}

} // namespace

int runMakeCourse(const QString &dataRoot, const MakeCourseRequest &request)
{
    QTextStream out(stdout), err(stderr);
    const DataTree tree(dataRoot);
    // Declared here and not in makeCourse because QTemporaryDir deletes its folder when destroyed,
    // and saveCourse still needs the synthesized recording that the draft names.
    QTemporaryDir scratch;
    CourseDraft draft;
    QString error, notice;
    // The short circuit keeps saveCourse from seeing an unfinished draft. Both steps report
    // through the same error string.
    if (!makeCourse(tree, request, scratch, &draft, &error) || !saveCourse(tree, draft, &notice, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    // Printed only after the save succeeded, so rows on stdout mean that the course exists. Times
    // have three decimals, 1.5 becoming 1.500.
    for (size_t i = 0; i < draft.rows.size(); ++i) {
        const DraftRow &r = draft.rows[i];
        out << (i + 1) << '\t' << QString::number(r.start, 'f', 3) << '\t' << QString::number(r.end, 'f', 3) << '\t'
            << r.jp << '\t' << r.fy << '\t' << r.cn << '\n';
    }
    out.flush();
    err << notice << Qt::endl;
    return 0;
}

} // namespace wf
