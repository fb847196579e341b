#pragma once
#include <QString>
#include <memory>

namespace wf {

// The reading of one written word as a learner expects it, from the dictionary's reading in
// katakana: in hiragana, except the kana the word itself writes in katakana, which stay so. A word
// in katakana (and Latin letters) alone keeps the dictionary's reading (テレビ, コーヒー, ＣＤ
// シーディー); a word mixing kanji with a katakana beginning or end keeps that part (食パン
// しょくパン, ビール瓶 ビールびん).
QString readingAsWritten(const QString &written, const QString &katakanaReading);

// Proposes the reading of a Japanese text from a morphological dictionary: hiragana, with the
// parts written in katakana kept in katakana (see readingAsWritten).
class ReadingDictionary
{
public:
    ReadingDictionary();
    ~ReadingDictionary();
    bool available() const;
    // The reading; empty when unavailable or when nothing is known of the text.
    QString reading(const QString &japanese) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace wf
