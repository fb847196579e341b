#include "core/maker/rowtext.h"

namespace wf {
namespace wordfile {

// Plain text of one field: control characters out, blanks around trimmed.
QString plain(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control && c != QChar(0xFEFF))
            out += c;
    }
    return out.trimmed();
}

bool hasKana(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3041 && u <= 0x309F) || (u >= 0x30A1 && u <= 0x30FA))
            return true;
    }
    return false;
}

// The fields of one line of cue text: parted by tabs, and by a bar (| or ｜) with blanks on both
// sides; in one pass, however long the line (the blanks are trimmed with the fields).
QStringList splitFields(const QString &line)
{
    QStringList fields;
    qsizetype from = 0;
    const auto blankAt = [&](qsizetype i) {
        return i >= from && i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QChar(0x3000));
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\t')
            || ((c == QLatin1Char('|') || c == QChar(0xFF5C)) && blankAt(i - 1) && blankAt(i + 1))) {
            fields << line.mid(from, i - from);
            from = i + 1;
        }
    }
    fields << line.mid(from);
    return fields;
}

DraftRow rowFromFields(const QStringList &fields)
{
    DraftRow row;
    row.jp = plain(fields.value(0));
    if (fields.size() >= 3) {
        row.fy = plainReading(fields[1]);
        row.cn = plain(fields[2]);
    } else if (fields.size() == 2) {
        const QString second = plain(fields[1]);
        if (isKanaOnly(plainReading(second)))
            row.fy = plainReading(second);
        else
            row.cn = second;
    }
    return row;
}

} // namespace wordfile

using namespace wordfile;

bool isKanaOnly(const QString &text)
{
    bool kana = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3041 && u <= 0x309F) || (u >= 0x30A1 && u <= 0x30FA))
            kana = true;
        else if (!(u == 0x30FC || u == 0x30FB || c.isSpace() || c.isPunct() || (u >= 0x3000 && u <= 0x303F)))
            return false;
    }
    return kana;
}

QString plainReading(const QString &reading)
{
    static const QStringList pairs = {QStringLiteral("【】"), QStringLiteral("（）"), QStringLiteral("()"),
                                      QStringLiteral("[]"), QStringLiteral("「」")};
    QString r = plain(reading);
    for (const QString &p : pairs)
        if (r.size() >= 2 && r.front() == p[0] && r.back() == p[1])
            return r.mid(1, r.size() - 2).trimmed();
    return r;
}

DraftRow splitCueText(const QStringList &lines)
{
    QStringList kept;
    for (const QString &l : lines)
        if (!plain(l).isEmpty())
            kept << l;
    if (kept.isEmpty())
        return {};
    if (kept.size() == 1)
        return rowFromFields(splitFields(kept.first()));
    DraftRow row;
    row.jp = plain(kept.first());
    for (qsizetype i = 1; i < kept.size(); ++i) {
        const QString line = plain(kept[i]);
        if (row.fy.isEmpty() && row.cn.isEmpty() && isKanaOnly(plainReading(line)))
            row.fy = plainReading(line);
        else if (row.fy.isEmpty() && row.cn.isEmpty() && hasKana(line))
            row.jp += QLatin1Char(' ') + line;
        else
            row.cn += (row.cn.isEmpty() ? QString() : QStringLiteral(" ")) + line;
    }
    return row;
}

} // namespace wf
