#pragma once
#include <QFont>
#include <QString>

namespace wf {

// Texts from the data files may have any length, and laying out a text of millions of characters
// takes seconds. Every place that shows a text on one line (the word list, the reading lines, the
// labels of the exercises, the course list) cuts it first to a length no line of these windows
// can show, which costs nothing, and only then lets the font measure it.

// The most characters a one-line place keeps of a text.
constexpr qsizetype OneLineLimit = 400;

// The text cut to `limit` characters (never inside a surrogate pair), with an ellipsis where it was
// cut: at the end, at the start or in the middle, as `mode` says. Shorter texts come back as they are.
QString cappedText(const QString &text, Qt::TextElideMode mode = Qt::ElideRight, qsizetype limit = OneLineLimit);

// The text as it fits `width` pixels in `font`: capped, then elided by the font's measure.
QString fittedText(const QString &text, const QFont &font, int width, Qt::TextElideMode mode = Qt::ElideRight);

} // namespace wf
