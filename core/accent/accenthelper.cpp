/*
 * Finds accent types by running an external program once for a whole batch. lookUpAccents sends
 * one tab-separated line for each usable query, waits for the program to exit, then matches output
 * lines to queries by position. A type is kept only if the mora count printed with it agrees with
 * the reading that was sent, so the reading must pass through field and splitMorae in the same way
 * before and after the run.
 */
#include "core/accent/accenthelper.h"
#include "core/accent/morae.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace wf {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// A text as one field of the helper's input line.
QString field(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return out.trimmed();
}

} // namespace

QString accentHelperPath()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {here + QStringLiteral("/wordfern-pitch"), here + QStringLiteral("/../libexec/wordfern/wordfern-pitch")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return {};
}

bool lookUpAccents(const std::vector<AccentQuery> &queries, std::vector<std::optional<int>> *types,
                   QString *error, const std::function<bool()> &cancelled)
{
    // Each slot starts as none, so skipped queries and early returns still leave one entry per
    // query.
    types->assign(queries.size(), std::nullopt);
    // Only words with a reading in kana are asked; the helper answers each line it is given.
    std::vector<size_t> asked;
    QByteArray input;
    for (size_t i = 0; i < queries.size(); ++i) {
        const QString word = field(queries[i].word), reading = field(queries[i].reading);
        if (word.isEmpty() || splitMorae(reading).isEmpty())
            continue;
        asked.push_back(i);
        input += (word + QLatin1Char('\t') + reading + QLatin1Char('\n')).toUtf8();
    }
    if (asked.empty())
        return true;
    const QString helper = accentHelperPath();
    if (helper.isEmpty())
        return fail(error, QStringLiteral("没有找到重音程序 wordfern-pitch，无法推测重音。"));
    QProcess process;
    process.start(helper, {QStringLiteral("--accent")});
    if (!process.waitForStarted(-1))
        return fail(error, QStringLiteral("重音程序无法启动：%1").arg(process.errorString()));
    process.write(input);
    // Signals the end of input; a program that reads to the end would otherwise keep waiting.
    process.closeWriteChannel();
    while (!process.waitForFinished(100)) {
        // waitForFinished also returns false for a process that has already ended, so without this
        // test the loop could spin.
        if (process.state() == QProcess::NotRunning)
            break;
        if (cancelled && cancelled()) {
            process.kill();
            // Waits for the killed process to end before the QProcess is destroyed.
            process.waitForFinished(-1);
            return false;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return fail(error, QStringLiteral("重音词典无法使用：%1").arg(said.isEmpty() ? QStringLiteral("重音程序异常结束") : said));
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (size_t k = 0; k < asked.size() && qsizetype(k) < lines.size(); ++k) {
        const QStringList fields = QString::fromUtf8(lines[qsizetype(k)]).split(u'\t');
        bool ok = false;
        // A missing field reads as an empty string, which fails to convert and leaves the slot at
        // none.
        const int type = fields.value(2).toInt(&ok);
        const AccentQuery &q = queries[asked[k]];
        // The type counts the morae of the reading asked; another count would be another word.
        if (ok && fields.value(3).toInt() == splitMorae(field(q.reading)).size())
            (*types)[asked[k]] = type;
    }
    return true;
}

} // namespace wf
