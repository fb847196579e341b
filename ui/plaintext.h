#pragma once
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

// Tool tips read anything that looks like markup as markup: give them the text escaped.
inline QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace wf
