#pragma once
#include "ui/widgets/fittext.h"

#include <QLabel>
#include <QTextDocument>

namespace wf {

// Texts that come from the data files (words, course names, messages that quote them) are shown
// as they are, never read as markup: an <img> in a word must not make a label open a file.
inline QLabel *plainLabel(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Tool tips read anything that looks like markup as markup: give them the text escaped. A tip
// shows a whole message, but never lays out more than a screenful of a text from the data files.
inline QString plainToolTip(const QString &text)
{
    const QString shown = cappedText(text, Qt::ElideRight, 2000);
    return shown.isEmpty() ? shown : Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal);
}

} // namespace wf
