#include "startup/makecourse.h"
#include "core/base/datatree.h"
#include "core/base/errors.h"
#include "core/maker/coursepipeline.h"
#include "core/maker/coursewriter.h"

#include <QTemporaryDir>
#include <QTextStream>

namespace wf {
namespace {

const QString Usage = QStringLiteral("用法：wordfern --make-course [录音] (--words 文件 | --cues 文件) --name 名称 [--key 代号] [--list 1|2] [--accept-doubtful]");

// The files the command line names, and the course's name, key and list, checked before any long work.
bool checkArguments(const DataTree &tree, const MakeCourseRequest &request, CourseDraft *draft, QString *error)
{
    if (!request.words.isEmpty() && !request.cues.isEmpty())
        return fail(error, QStringLiteral("--words 和 --cues 只能用一个。"));
    if (request.words.isEmpty() && request.cues.isEmpty())
        return fail(error, QStringLiteral("请用 --words 给出单词表，或用 --cues 给出带时间的文件。"));
    if (!request.cues.isEmpty() && request.audio.isEmpty())
        return fail(error, QStringLiteral("带时间的文件需要录音：请给出录音文件。"));
    draft->name = request.name;
    draft->list = request.list;
    draft->key = request.key.isEmpty() && !request.name.trimmed().isEmpty() ? proposeCourseKey(tree, request.name) : request.key;
    if (!checkCourseFields(*draft, error)) {
        *error += QLatin1Char('\n') + Usage;
        return false;
    }
    return request.key.isEmpty() || courseKeyFree(tree, request.key, error);
}

bool makeCourse(const DataTree &tree, const MakeCourseRequest &request, QTemporaryDir &scratch,
                CourseDraft *draft, QString *error)
{
    if (!checkArguments(tree, request, draft, error))
        return false;
    CourseRequest making;
    making.recording = request.audio;
    making.words = request.cues.isEmpty() ? request.words : request.cues;
    making.wordsAs = request.cues.isEmpty() ? WordsFile::WordList : WordsFile::Cues;
    if (request.audio.isEmpty()) {
        // No recording: every word is spoken.
        if (!scratch.isValid())
            return fail(error, QStringLiteral("无法建立临时文件夹：%1").arg(scratch.errorString()));
        making.synthFolder = scratch.path();
    }
    const CourseResult made = makeCourseRows(making);
    if (!made.ok)
        return fail(error, made.error);
    if (made.doubtful() && !request.acceptDoubtful)
        return fail(error, QStringLiteral("单词表和录音对不上（录音中找到 %1 段语音，单词表有 %2 个单词），这些行的位置可疑：%3。"
                                          "请检查单词表和录音；要照样保存，请加上 --accept-doubtful。")
                               .arg(made.placement->stretches)
                               .arg(made.rows.size())
                               .arg(doubtfulRowNames(made.rows)));
    if (!made.engine.isEmpty())
        QTextStream(stderr) << QStringLiteral("语音合成：%1").arg(made.engine) << Qt::endl;
    draft->rows = made.rows;
    draft->recording = made.recording;
    return true;
}

} // namespace

int runMakeCourse(const QString &dataRoot, const MakeCourseRequest &request)
{
    QTextStream out(stdout), err(stderr);
    const DataTree tree(dataRoot);
    QTemporaryDir scratch;
    CourseDraft draft;
    QString error, notice;
    if (!makeCourse(tree, request, scratch, &draft, &error) || !saveCourse(tree, draft, &notice, &error)) {
        err << error << Qt::endl;
        return 1;
    }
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
