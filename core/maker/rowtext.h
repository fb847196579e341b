#pragma once
#include <QString>
#include <QStringList>

#include "core/maker/coursedraft.h"

namespace wf {

// The Japanese, reading and meaning of a cue's or line's text: fields separated by a tab or " | "
// are taken in that order (of two fields, the second is the reading when it is all kana, else the
// meaning); of several lines, the first is Japanese, a next line all in kana the reading, a line with
// kana more Japanese, and a line without kana the meaning. Control characters are dropped.
DraftRow splitCueText(const QStringList &lines);

// Whether a text is written in kana alone (hiragana, katakana, the long-vowel mark, blanks and
// punctuation), with at least one kana.
bool isKanaOnly(const QString &text);

// A reading as stored: without the brackets around it (【】, （）, (), [] or 「」) and blanks.
QString plainReading(const QString &reading);

// The pieces the readers of word and cue files share.
namespace wordfile {

// Plain text of one field: control characters out, blanks around trimmed.
QString plain(const QString &text);

// Whether a text holds at least one hiragana or katakana.
bool hasKana(const QString &text);

// The fields of one line of cue text: parted by tabs, and by a bar (| or ｜) with blanks on both
// sides; in one pass, however long the line (the blanks are trimmed with the fields).
QStringList splitFields(const QString &line);

// A row of a line's fields: Japanese, reading, meaning; of two, the second is the reading when it is
// all kana, else the meaning.
DraftRow rowFromFields(const QStringList &fields);

} // namespace wordfile
} // namespace wf
