#include "core/maker/wordlist.h"
#include "core/base/errors.h"
#include "core/maker/kvtml.h"
#include "core/maker/rowtext.h"
#include "core/maker/sourcetext.h"
#include "core/maker/wordsource.h"

#include <QFileInfo>

#include <functional>

namespace wf {

using namespace wordfile;

namespace {

// Fields of comma-separated text, quotes as in RFC 4180 (a quoted field may hold commas, doubled
// quotes and line breaks), handed to `take` record by record with the lines it starts and ends on, until
// `take` returns false. A quote still open at the end of the text sets *openQuote to the line it
// was opened on (its record is not handed over); else *openQuote is 0.
void parseCsv(const QString &text, QChar separator, int *openQuote,
              const std::function<bool(int line, int lastLine, const QStringList &fields)> &take)
{
    QStringList fields;
    QString field;
    bool quoted = false, fieldStarted = false;
    int line = 1, recordLine = 1;
    *openQuote = 0;
    const auto endRecord = [&] {
        fields << field;
        const bool more = take(recordLine, line - 1, fields);
        fields.clear();
        field.clear();
        fieldStarted = false;
        recordLine = line;
        return more;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
        } else if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            *openQuote = line;
        } else if (c == separator) {
            fields << field;
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\n')) {
            ++line;
            if (!endRecord())
                return;
        } else {
            field += c;
            if (!c.isSpace())
                fieldStarted = true;
        }
    }
    if (quoted)
        return; // *openQuote says where
    *openQuote = 0;
    ++line; // as after a line end: the record ends on the last line
    if (!field.isEmpty() || !fields.isEmpty())
        endRecord();
}

bool isHeader(const QString &firstField)
{
    static const QStringList names = {QStringLiteral("jp"),     QStringLiteral("japanese"), QStringLiteral("日文"),
                                      QStringLiteral("日语"),   QStringLiteral("日本語"),   QStringLiteral("单词"),
                                      QStringLiteral("word"),   QStringLiteral("expression"), QStringLiteral("日语单词")};
    return names.contains(firstField.trimmed().toLower());
}

// TSV, CSV or one word a line, read record by record: a refusal ends the reading at once, and no
// more than a course takes is ever held.
bool readDelimited(const QString &path, const QString &text, std::vector<DraftRow> *rows, QString *error)
{
    const bool tabs = text.contains(QLatin1Char('\t'));
    bool commas = QFileInfo(path).suffix().toLower() == QLatin1String("csv");
    if (!tabs && !commas) { // a list whose every line has a comma is comma-separated too
        qsizetype withComma = 0, nonBlank = 0;
        for (const QStringView l : qTokenize(text, QLatin1Char('\n'))) {
            if (l.trimmed().isEmpty())
                continue;
            ++nonBlank;
            withComma += l.contains(QLatin1Char(',')) ? 1 : 0;
        }
        commas = nonBlank > 0 && withComma == nonBlank;
    }
    std::vector<DraftRow> out;
    bool first = true, refused = false;
    const auto take = [&](int line, int lastLine, const QStringList &fields) {
        const QString joined = fields.join(QString()).trimmed();
        if (joined.isEmpty() || joined.startsWith(QLatin1Char('#')))
            return true;
        if (first && isHeader(fields.value(0))) {
            first = false;
            return true;
        }
        first = false;
        DraftRow row = rowFromFields(fields);
        if (row.jp.isEmpty()) {
            refused = !fail(error, atLine(path, line) + QStringLiteral("没有日文（第一列）。"));
        } else if (!withinLengths(path, line, row, error)) {
            refused = true;
            if (lastLine > line) // quoted line breaks: most likely a quote that closes far too late
                *error += QStringLiteral("这一项从第 %1 行的引号一直到第 %2 行才结束，是不是少了一个引号？").arg(line).arg(lastLine);
        } else if (out.size() >= size_t(MaxCourseRows)) {
            refused = !tooManyRows(path, error);
        } else {
            out.push_back(std::move(row));
        }
        return !refused;
    };
    if (tabs || commas) {
        int openQuote = 0;
        parseCsv(text, tabs ? QLatin1Char('\t') : QLatin1Char(','), &openQuote, take);
        if (!refused && openQuote > 0)
            return fail(error, atLine(path, openQuote)
                                   + QStringLiteral("这里的引号（\"）没有结束，它后面的内容都成了这一格。请补上结束的引号，或删去这个引号。"));
    } else {
        int line = 0;
        for (const QStringView l : qTokenize(text, QLatin1Char('\n')))
            if (++line; !take(line, line, QStringList{l.toString()}))
                break;
    }
    if (refused)
        return false;
    return handOver(path, out, QStringLiteral("%1 中没有单词。"), rows, error);
}

} // namespace

bool readWordList(const QString &path, std::vector<DraftRow> *rows, QString *error)
{
    QString text;
    if (!readText(path, &text, error))
        return false;
    const QString start = text.left(512).trimmed();
    if (start.startsWith(QLatin1String("<?xml")) || start.startsWith(QLatin1String("<kvtml"))
        || start.startsWith(QLatin1String("<!DOCTYPE kvtml")))
        return readKvtml(path, text, rows, error);
    return readDelimited(path, text, rows, error);
}

} // namespace wf
