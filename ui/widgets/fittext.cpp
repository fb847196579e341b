/*
 * Shortens text in two stages: a cheap cut by character count, then elision by the font's measure
 * of what is left.
 */
#include "ui/widgets/fittext.h"

#include <QFontMetrics>

namespace wf {
namespace {

const QChar Ellipsis(0x2026);

QString head(const QString &text, qsizetype n)
{
    // When the cut would split a surrogate pair, the whole pair is dropped.
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QString tail(const QString &text, qsizetype n)
{
    qsizetype from = text.size() - n;
    if (from > 0 && from < text.size() && text.at(from).isLowSurrogate())
        ++from;
    return text.mid(from);
}

} // namespace

QString cappedText(const QString &text, Qt::TextElideMode mode, qsizetype limit)
{
    if (text.size() <= limit || mode == Qt::ElideNone)
        return text.size() <= limit ? text : head(text, limit);
    // One place goes to the ellipsis: a limit of 400 in middle mode keeps 200 characters, the
    // ellipsis and 199 more.
    const qsizetype kept = limit - 1;
    switch (mode) {
    case Qt::ElideLeft: return Ellipsis + tail(text, kept);
    case Qt::ElideMiddle: return head(text, kept - kept / 2) + Ellipsis + tail(text, kept / 2);
    default: return head(text, kept) + Ellipsis;
    }
}

QString fittedText(const QString &text, const QFont &font, int width, Qt::TextElideMode mode)
{
    return QFontMetrics(font).elidedText(cappedText(text, mode), mode, width);
}

} // namespace wf
