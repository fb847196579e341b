#include "core/maker/readings.h"

#include <QMutex>
#include <QStringList>

#include <algorithm>

#ifdef WF_HAVE_MECAB
#include <mecab.h>
#endif

namespace wf {
namespace {

// Katakana to hiragana; the long-vowel mark and the katakana without a hiragana twin stay.
QString toHiragana(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(ushort(c.unicode() - 0x60));
    return out;
}

bool isKanaOrMark(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool kana = (u >= 0x3041 && u <= 0x309F) || (u >= 0x30A1 && u <= 0x30FF);
        if (!kana && !c.isSpace() && !c.isPunct() && !(u >= 0x3000 && u <= 0x303F))
            return false;
    }
    return true;
}

// A katakana letter or the long-vowel mark, as words write them (the small ヵ and ヶ are counters
// read か and が, not katakana spelling).
bool isKatakanaLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x30A1 && u <= 0x30FA && u != 0x30F5 && u != 0x30F6) || u == 0x30FC;
}

// A Latin letter, half or full width: the dictionary reads it as a loanword, in katakana (ＣＤ シーディー).
bool isLatinLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u < 0x80 && c.isLetter()) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A);
}

} // namespace

QString readingAsWritten(const QString &written, const QString &katakanaReading)
{
    qsizetype lead = 0, trail = 0;
    while (lead < written.size() && isKatakanaLetter(written[lead]))
        ++lead;
    if (!written.isEmpty()
        && std::all_of(written.begin(), written.end(), [](QChar c) { return isKatakanaLetter(c) || isLatinLetter(c); }))
        return katakanaReading; // katakana and Latin letters alone: the dictionary's own spelling
    while (trail < written.size() - lead && isKatakanaLetter(written[written.size() - 1 - trail]))
        ++trail;
    // The written katakana stay only where the reading spells them the same.
    if (lead > 0 && !katakanaReading.startsWith(QStringView(written).left(lead)))
        lead = 0;
    if (trail > 0 && (!katakanaReading.endsWith(QStringView(written).right(trail)) || lead + trail > katakanaReading.size()))
        trail = 0;
    return katakanaReading.left(lead) + toHiragana(katakanaReading.mid(lead, katakanaReading.size() - lead - trail))
        + katakanaReading.right(trail);
}

struct ReadingDictionary::Impl
{
#ifdef WF_HAVE_MECAB
    mecab_t *tagger = nullptr;
#endif
    QMutex lock; // one parse at a time: a tagger is not to be shared between threads
};

ReadingDictionary::ReadingDictionary()
    : d(std::make_unique<Impl>())
{
#ifdef WF_HAVE_MECAB
    d->tagger = mecab_new2("");
    if (d->tagger) {
        // The readings are taken as UTF-8: a dictionary in another code page is as good as none.
        const mecab_dictionary_info_t *info = mecab_dictionary_info(d->tagger);
        QString charset = info && info->charset ? QString::fromLatin1(info->charset).toLower() : QString();
        if (charset.remove(QLatin1Char('-')) != QLatin1String("utf8")) {
            mecab_destroy(d->tagger);
            d->tagger = nullptr;
        }
    }
#endif
}

ReadingDictionary::~ReadingDictionary()
{
#ifdef WF_HAVE_MECAB
    if (d->tagger)
        mecab_destroy(d->tagger);
#endif
}

bool ReadingDictionary::available() const
{
#ifdef WF_HAVE_MECAB
    return d->tagger != nullptr;
#else
    return false;
#endif
}

// Each word's reading is field 8 of the IPA dictionary's features (katakana, spelt as the word is
// written here).
// A word the dictionary gives no reading keeps its own writing when that is kana or punctuation;
// any other word without one (Latin letters, digits, unknown kanji) leaves the whole reading empty,
// as no reading is better than a wrong part of one.
QString ReadingDictionary::reading(const QString &japanese) const
{
#ifdef WF_HAVE_MECAB
    const QString text = japanese.trimmed();
    if (!d->tagger || text.isEmpty())
        return {};
    QMutexLocker locker(&d->lock);
    const QByteArray utf8 = text.toUtf8();
    const mecab_node_t *node = mecab_sparse_tonode2(d->tagger, utf8.constData(), size_t(utf8.size()));
    QString out;
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        const QString surface = QString::fromUtf8(node->surface, node->length);
        const QStringList features = QString::fromUtf8(node->feature).split(QLatin1Char(','));
        const QString reading = features.value(7);
        if (!reading.isEmpty() && reading != QLatin1String("*"))
            out += readingAsWritten(surface, reading);
        else if (isKanaOrMark(surface))
            out += surface; // kana the dictionary does not know read as they are written
        else
            return {};
    }
    return out;
#else
    Q_UNUSED(japanese);
    return {};
#endif
}

} // namespace wf
