/*
 * Splits kana into morae and does arithmetic on accent types, which are positions in that mora
 * sequence. accentPattern decides whether a type fits a mora count, and accentTypeName relies on
 * it for that check. combineAccent joins the parts of a compound from left to right, then uses
 * splitMorae and toKatakana on the joined pronunciation to see which mora the fall landed on.
 */
#include "core/accent/morae.h"

namespace wf {

namespace {

bool isHiragana(char16_t c) { return c >= u'ぁ' && c <= u'ゖ'; }
bool isKatakana(char16_t c) { return (c >= u'ァ' && c <= u'ヺ') || c == u'ー'; }

// The small kana that join the kana before them into one mora (っ/ッ is a mora of its own).
bool joinsBefore(char16_t c)
{
    static const QString small = QStringLiteral("ゃゅょぁぃぅぇぉゎャュョァィゥェォヮ");
    return small.contains(QChar(c));
}

} // namespace

QString toHiragana(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Within this range each katakana lies 0x60 above its hiragana: カ U+30AB becomes か U+304B.
        // The long mark ー is outside it and stays unchanged.
        if (u >= u'ァ' && u <= u'ヶ')
            c = QChar(char16_t(u - 0x60));
    }
    return out;
}

QString toKatakana(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'ぁ' && u <= u'ゖ')
            c = QChar(char16_t(u + 0x60));
    }
    return out;
}

QStringList splitMorae(const QString &kana)
{
    QStringList morae;
    for (const QChar c : kana) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\u3000' || u == u'・')
            continue;
        // Drops the morae found so far, so a caller gets a full count or none, not a partial one.
        if (!isHiragana(u) && !isKatakana(u))
            return {};
        // きょう gives きょ and う. A small kana with nothing before it, after another small kana or
        // after one of the marks below has no kana to join and becomes an entry of its own.
        if (joinsBefore(u) && !morae.isEmpty() && !joinsBefore(morae.last().back().unicode())
            && morae.last() != QStringLiteral("っ") && morae.last() != QStringLiteral("ッ")
            && morae.last() != QStringLiteral("ー") && morae.last() != QStringLiteral("ん")
            && morae.last() != QStringLiteral("ン"))
            morae.last() += c;
        else
            morae << QString(c);
    }
    return morae;
}

std::optional<AccentPattern> accentPattern(int type, int morae)
{
    // A type equal to the count is valid: the fall then comes after the last mora.
    if (morae < 1 || type < 0 || type > morae)
        return std::nullopt;
    AccentPattern p;
    p.high.resize(std::size_t(morae));
    // Type 3 on four morae gives low, high, high, low.
    for (int i = 0; i < morae; ++i) {
        const int mora = i + 1;
        if (type == 0)
            p.high[std::size_t(i)] = mora > 1;
        else if (type == 1)
            p.high[std::size_t(i)] = mora == 1;
        else
            p.high[std::size_t(i)] = mora > 1 && mora <= type;
    }
    // On two morae, types 0 and 2 both give low, high; only the particle's pitch tells them apart.
    p.particleHigh = type == 0;
    return p;
}

QString accentTypeName(int type, int morae)
{
    if (!accentPattern(type, morae))
        return {};
    const QString n = QString::number(type);
    if (type == 0)
        return QStringLiteral("平板型 ") + n;
    // Tested before type == morae, so type 1 on a one-mora word is named 頭高型 and not 尾高型.
    if (type == 1)
        return QStringLiteral("頭高型 ") + n;
    if (type == morae)
        return QStringLiteral("尾高型 ") + n;
    return QStringLiteral("中高型 ") + n;
}

QString accentDigits(int type)
{
    static const char16_t digits[] = {u'⁰', u'¹', u'²', u'³', u'⁴', u'⁵', u'⁶', u'⁷', u'⁸', u'⁹'};
    // A minus sign has no entry in the digit table, so negative types must leave here.
    if (type < 0)
        return {};
    QString out;
    for (const QChar c : QString::number(type))
        out += QChar(digits[c.unicode() - u'0']);
    return out;
}

namespace {

// The rule that applies after a word of part of speech `before`: "名詞%F1/動詞%F2@0" holds one
// rule per part of speech; a plain rule applies after any.
QString ruleAfter(const QString &rules, const QString &before)
{
    if (!rules.contains(u'%'))
        return rules;
    for (const QString &choice : rules.split(u'/')) {
        const qsizetype at = choice.indexOf(u'%');
        if (at > 0 && choice.left(at) == before)
            return choice.mid(at + 1);
    }
    // Rules exist but none fits the preceding part of speech; combineAccent answers "*" with no
    // result.
    return QStringLiteral("*");
}

} // namespace

std::optional<int> combineAccent(const std::vector<AccentPart> &parts)
{
    if (parts.empty())
        return std::nullopt;
    std::optional<int> accent = parts.front().type;
    // Length of the parts joined so far, so position x inside the next part is morae + x in the
    // whole.
    int morae = parts.front().morae;
    bool moved = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const AccentPart &part = parts[i];
        const std::optional<int> before = accent;
        QString rule = ruleAfter(part.rule, parts[i - 1].pos);
        int add = 0;
        // "F2@1" becomes rule F2 with add 1. Without an @ add stays 0; text after it that is not a
        // number gives up the whole compound.
        if (const qsizetype at = rule.indexOf(u'@'); at >= 0) {
            bool ok = false;
            add = rule.mid(at + 1).toInt(&ok);
            if (!ok)
                return std::nullopt;
            rule.truncate(at);
        }
        auto needs = [](const std::optional<int> &t) { return t.has_value(); };
        // Nothing changes here, even if the accent is unknown; a later rule that does not need the
        // earlier accent can still settle it.
        if (rule == QLatin1String("F1") || rule == QLatin1String("C5")) {
        } else if (rule == QLatin1String("F2")) {
            if (!needs(accent))
                return std::nullopt;
            if (*accent == 0)
                accent = morae + add;
        } else if (rule == QLatin1String("F3")) {
            if (!needs(accent))
                return std::nullopt;
            if (*accent != 0)
                accent = morae + add;
        } else if (rule == QLatin1String("F4")) {
            accent = morae + add;
        } else if (rule == QLatin1String("F5") || rule == QLatin1String("C4") || rule == QLatin1String("P6")) {
            accent = 0;
        } else if (rule == QLatin1String("C1")) {
            if (!needs(part.type))
                return std::nullopt;
            // A part of type 2 after three morae puts the fall at 5.
            accent = morae + *part.type;
        } else if (rule == QLatin1String("C2")) {
            accent = morae + 1;
        } else if (rule == QLatin1String("C3")) {
            accent = morae;
        } else if (rule == QLatin1String("P1") || rule == QLatin1String("P2") || rule == QLatin1String("P14")) {
            if (!needs(part.type))
                return std::nullopt;
            // With a part of type 0, P1 makes the whole flat, P2 puts the fall on the part's first
            // mora, and P14 leaves the accent as it stands.
            if (*part.type != 0)
                accent = morae + *part.type;
            else if (rule == QLatin1String("P1"))
                accent = 0;
            else if (rule == QLatin1String("P2"))
                accent = morae + 1;
        } else {
            return std::nullopt; // "*" or a rule not known: the accent of the whole cannot be told
        }
        moved = moved || accent != before;
        // Added only after the rule has run, because the rules count from the part's start.
        morae += part.morae;
    }
    // Catches an accent still unknown after the last part, and an offset that pushed the fall
    // outside the word.
    if (!accent || *accent < 0 || *accent > morae)
        return std::nullopt;
    // A fall that no rule changed keeps its place. Requiring more than 1 keeps the shifted fall at
    // 1 or above, so it cannot turn into type 0.
    if (moved && *accent > 1) {
        QString spoken;
        for (const AccentPart &part : parts)
            spoken += part.pronunciation;
        const QStringList spokenMorae = splitMorae(spoken);
        // If the pronunciation splits into a different number of morae, the accent would index the
        // wrong one, so no shift is made.
        if (spokenMorae.size() == morae) {
            const QString nucleus = toKatakana(spokenMorae[*accent - 1]);
            if (nucleus == QStringLiteral("ー") || nucleus == QStringLiteral("ン") || nucleus == QStringLiteral("ッ"))
                *accent -= 1;
        }
    }
    return accent;
}

} // namespace wf
