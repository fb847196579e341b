// The pitch accent's kana rules: morae, the high/low pattern of a type, its names and digits, and
// the combination of a compound's dictionary words.
#include "core/accent/morae.h"
#include "core/accent/notation.h"
#include "core/base/settingsfile.h"

#include <QTemporaryDir>

#include <QTest>

using wf::AccentPart;

Q_DECLARE_METATYPE(std::optional<int>)

class TestAccentRules : public QObject
{
    Q_OBJECT

private slots:
    void morae_data()
    {
        QTest::addColumn<QString>("kana");
        QTest::addColumn<QStringList>("morae");
        QTest::newRow("plain") << u"はし"_qs << QStringList{u"は"_qs, u"し"_qs};
        QTest::newRow("small ya yu yo join") << u"きょうしゃ"_qs << QStringList{u"きょ"_qs, u"う"_qs, u"しゃ"_qs};
        QTest::newRow("sokuon is a mora") << u"がっこう"_qs << QStringList{u"が"_qs, u"っ"_qs, u"こ"_qs, u"う"_qs};
        QTest::newRow("long mark is a mora") << u"コーヒー"_qs << QStringList{u"コ"_qs, u"ー"_qs, u"ヒ"_qs, u"ー"_qs};
        QTest::newRow("n is a mora") << u"しんぶん"_qs << QStringList{u"し"_qs, u"ん"_qs, u"ぶ"_qs, u"ん"_qs};
        QTest::newRow("katakana small vowels") << u"ファイル"_qs << QStringList{u"ファ"_qs, u"イ"_qs, u"ル"_qs};
        QTest::newRow("small after sokuon stands alone") << u"っゃ"_qs << QStringList{u"っ"_qs, u"ゃ"_qs};
        QTest::newRow("small at the start stands alone") << u"ょう"_qs << QStringList{u"ょ"_qs, u"う"_qs};
        QTest::newRow("mixed scripts, spaces and dots") << u"ちゅう ゴク・じん"_qs
                                                        << QStringList{u"ちゅ"_qs, u"う"_qs, u"ゴ"_qs, u"ク"_qs, u"じ"_qs, u"ん"_qs};
        QTest::newRow("kanji gives none") << u"日本"_qs << QStringList{};
        QTest::newRow("latin gives none") << u"はしA"_qs << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void morae()
    {
        QFETCH(QString, kana);
        QFETCH(QStringList, morae);
        QCOMPARE(wf::splitMorae(kana), morae);
    }

    void kanaScripts()
    {
        QCOMPARE(wf::toHiragana(u"ギンコーイン・ヴ"_qs), u"ぎんこーいん・ゔ"_qs);
        QCOMPARE(wf::toKatakana(u"にほんご、1"_qs), u"ニホンゴ、1"_qs);
    }

    // "H" high, "L" low, per mora, then the particle after the word.
    void pattern_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("morae");
        QTest::addColumn<QString>("pitch");
        QTest::addColumn<QString>("name");
        QTest::newRow("端 heiban") << 0 << 2 << u"LH+H"_qs << u"平板型 0"_qs;
        QTest::newRow("箸 atamadaka") << 1 << 2 << u"HL+L"_qs << u"頭高型 1"_qs;
        QTest::newRow("橋 odaka") << 2 << 2 << u"LH+L"_qs << u"尾高型 2"_qs;
        QTest::newRow("先生 nakadaka") << 3 << 4 << u"LHHL+L"_qs << u"中高型 3"_qs;
        QTest::newRow("one mora heiban") << 0 << 1 << u"L+H"_qs << u"平板型 0"_qs;
        QTest::newRow("one mora atamadaka") << 1 << 1 << u"H+L"_qs << u"頭高型 1"_qs;
        QTest::newRow("long atamadaka") << 1 << 5 << u"HLLLL+L"_qs << u"頭高型 1"_qs;
        QTest::newRow("type beyond the morae") << 3 << 2 << QString() << QString();
        QTest::newRow("negative type") << -1 << 2 << QString() << QString();
        QTest::newRow("no morae") << 0 << 0 << QString() << QString();
    }
    void pattern()
    {
        QFETCH(int, type);
        QFETCH(int, morae);
        QFETCH(QString, pitch);
        QFETCH(QString, name);
        const std::optional<wf::AccentPattern> p = wf::accentPattern(type, morae);
        QString shown;
        if (p) {
            for (const bool high : p->high)
                shown += high ? u'H' : u'L';
            shown += u'+';
            shown += p->particleHigh ? u'H' : u'L';
        }
        QCOMPARE(shown, pitch);
        QCOMPARE(wf::accentTypeName(type, morae), name);
    }

    void digits()
    {
        QCOMPARE(wf::accentDigits(0), u"⁰"_qs);
        QCOMPARE(wf::accentDigits(3), u"³"_qs);
        QCOMPARE(wf::accentDigits(12), u"¹²"_qs);
        QCOMPARE(wf::accentDigits(-1), QString());
    }

    // The notation as the windows draw it: each mora with "¯" when the line runs over it and "＼"
    // after the nucleus; characters between morae in brackets.
    void notation_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<std::optional<int>>("type");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("digits");
        QTest::newRow("端 heiban: high from the second mora, no drop") << u"はし"_qs << std::optional<int>(0) << u"は し¯"_qs
                                                                       << u"はし 平板型 0"_qs << u"はし⁰"_qs;
        QTest::newRow("箸 atamadaka: the first high, drop after it") << u"はし"_qs << std::optional<int>(1) << u"は¯＼ し"_qs
                                                                      << u"はし 頭高型 1"_qs << u"はし¹"_qs;
        QTest::newRow("橋 odaka: drop after the last") << u"はし"_qs << std::optional<int>(2) << u"は し¯＼"_qs
                                                       << u"はし 尾高型 2"_qs << u"はし²"_qs;
        QTest::newRow("先生 nakadaka") << u"せんせい"_qs << std::optional<int>(3) << u"せ ん¯ せ¯＼ い"_qs
                                       << u"せんせい 中高型 3"_qs << u"せんせい³"_qs;
        QTest::newRow("small kana stay in their mora") << u"きょうしつ"_qs << std::optional<int>(0)
                                                       << u"きょ う¯ し¯ つ¯"_qs << u"きょうしつ 平板型 0"_qs << u"きょうしつ⁰"_qs;
        QTest::newRow("katakana with the long mark") << u"コーヒー"_qs << std::optional<int>(3) << u"コ ー¯ ヒ¯＼ ー"_qs
                                                     << u"コーヒー 中高型 3"_qs << u"コーヒー³"_qs;
        QTest::newRow("a dot between morae has no pitch") << u"ちゅう・ごく"_qs << std::optional<int>(1)
                                                          << u"ちゅ¯＼ う [・] ご く"_qs << u"ちゅう・ごく 頭高型 1"_qs << u"ちゅう・ごく¹"_qs;
        QTest::newRow("a type of two digits") << u"あいうえおかきくけこさし"_qs << std::optional<int>(12)
                                              << u"あ い¯ う¯ え¯ お¯ か¯ き¯ く¯ け¯ こ¯ さ¯ し¯＼"_qs
                                              << u"あいうえおかきくけこさし 尾高型 12"_qs << u"あいうえおかきくけこさし¹²"_qs;
        QTest::newRow("no type") << u"はし"_qs << std::optional<int>() << QString() << QString() << QString();
        QTest::newRow("a type beyond the morae") << u"はし"_qs << std::optional<int>(3) << QString() << QString() << QString();
        QTest::newRow("a reading with kanji") << u"日本"_qs << std::optional<int>(2) << QString() << QString() << QString();
        QTest::newRow("no reading") << QString() << std::optional<int>(0) << QString() << QString() << QString();
    }
    void notation()
    {
        QFETCH(QString, reading);
        QFETCH(std::optional<int>, type);
        QFETCH(QString, drawn);
        QFETCH(QString, spoken);
        QFETCH(QString, digits);
        const std::optional<wf::AccentNotation> n = wf::accentNotation(reading, type);
        QCOMPARE(n.has_value(), !drawn.isEmpty());
        if (!n)
            return;
        QStringList pieces;
        for (const wf::AccentSegment &s : n->segments)
            pieces << (s.mora ? s.text + (s.high ? u"¯"_qs : QString()) + (s.dropAfter ? u"＼"_qs : QString())
                              : u"["_qs + s.text + u"]"_qs);
        QCOMPARE(pieces.join(u' '), drawn);
        QCOMPARE(n->reading(), reading);
        QCOMPARE(n->spoken(), spoken);
        QCOMPARE(n->withDigits(), digits);
    }

    // The stored and typed forms of a type.
    void accentTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("type");
        QTest::addColumn<bool>("ok");
        QTest::newRow("digit") << u"2"_qs << std::optional<int>(2) << true;
        QTest::newRow("blanks around") << u" 0 "_qs << std::optional<int>(0) << true;
        QTest::newRow("full-width") << u"３"_qs << std::optional<int>(3) << true;
        QTest::newRow("superscript") << u"¹²"_qs << std::optional<int>(12) << true;
        QTest::newRow("empty: none") << QString() << std::optional<int>() << true;
        QTest::newRow("negative") << u"-1"_qs << std::optional<int>() << false;
        QTest::newRow("a word") << u"高"_qs << std::optional<int>() << false;
        QTest::newRow("three digits") << u"100"_qs << std::optional<int>() << false;
    }
    void accentTexts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, type);
        QFETCH(bool, ok);
        bool read = !ok;
        QCOMPARE(wf::accentFromText(text, &read), type);
        QCOMPARE(read, ok);
        if (ok)
            QCOMPARE(wf::accentFromText(wf::accentText(type)), type);
    }

    // The style the settings file keeps; the line without a choice or for one it does not know.
    void styleInTheSettings()
    {
        QTemporaryDir dir;
        wf::SettingsFile settings(dir.filePath(u"system.ini"_qs));
        QCOMPARE(wf::readAccentStyle(settings), wf::AccentStyle::Line);
        QVERIFY(wf::writeAccentStyle(settings, wf::AccentStyle::Digits));
        QCOMPARE(wf::readAccentStyle(settings), wf::AccentStyle::Digits);
        QVERIFY(settings.write(u"accent"_qs, u"notation"_qs, u"curve"_qs));
        QCOMPARE(wf::readAccentStyle(settings), wf::AccentStyle::Line);
        QVERIFY(wf::writeAccentStyle(settings, wf::AccentStyle::Line));
        QCOMPARE(settings.read(u"accent"_qs, u"notation"_qs, {}), u"line"_qs);
    }

    // Parts as the dictionary gives them: part of speech, type, morae, pronunciation, rule.
    void combine_data()
    {
        QTest::addColumn<std::vector<AccentPart>>("parts");
        QTest::addColumn<std::optional<int>>("accent");
        const AccentPart ginkou{u"名詞"_qs, 0, 4, u"ギンコー"_qs, u"C2"_qs};
        const AccentPart kaisha{u"名詞"_qs, 0, 3, u"カイシャ"_qs, u"C2"_qs};
        const AccentPart tosho{u"名詞"_qs, 1, 2, u"トショ"_qs, u"C2"_qs};
        auto suffix = [](int type, int morae, const QString &spoken, const QString &rule) {
            return AccentPart{u"名詞"_qs, type, morae, spoken, rule};
        };
        QTest::newRow("one word keeps its type") << std::vector<AccentPart>{tosho} << std::optional<int>(1);
        QTest::newRow("C1 the head's own fall") << std::vector<AccentPart>{tosho, suffix(1, 2, u"カン"_qs, u"C1"_qs)} << std::optional<int>(3);
        QTest::newRow("C2 the head's first mora") << std::vector<AccentPart>{kaisha, suffix(0, 2, u"イン"_qs, u"C2"_qs)} << std::optional<int>(4);
        QTest::newRow("C3 before the head, off the long mark")
            << std::vector<AccentPart>{ginkou, suffix(1, 2, u"イン"_qs, u"C3"_qs)} << std::optional<int>(3);
        QTest::newRow("C3 on a plain mora stays") << std::vector<AccentPart>{kaisha, suffix(1, 2, u"イン"_qs, u"C3"_qs)} << std::optional<int>(3);
        QTest::newRow("C4 flat") << std::vector<AccentPart>{tosho, suffix(2, 2, u"カン"_qs, u"C4"_qs)} << std::optional<int>(0);
        QTest::newRow("C5 keeps") << std::vector<AccentPart>{tosho, suffix(2, 2, u"カン"_qs, u"C5"_qs)} << std::optional<int>(1);
        QTest::newRow("F2 moves a flat one") << std::vector<AccentPart>{kaisha, suffix(0, 2, u"ナド"_qs, u"F2@1"_qs)} << std::optional<int>(4);
        QTest::newRow("F2 leaves a fall") << std::vector<AccentPart>{tosho, suffix(0, 2, u"ナド"_qs, u"F2@1"_qs)} << std::optional<int>(1);
        QTest::newRow("F3 moves a fall") << std::vector<AccentPart>{tosho, suffix(0, 2, u"ナド"_qs, u"F3@1"_qs)} << std::optional<int>(3);
        QTest::newRow("rule by the part of speech before")
            << std::vector<AccentPart>{kaisha, suffix(0, 2, u"ナド"_qs, u"動詞%F1/名詞%F4@0"_qs)} << std::optional<int>(3);
        QTest::newRow("no rule for this part of speech")
            << std::vector<AccentPart>{kaisha, suffix(0, 2, u"ナド"_qs, u"動詞%F1"_qs)} << std::optional<int>();
        // ません after a verb: ん's rule names only a verb before it, and the usual reading (keep the
        // fall after ませ) would be wrong (のみませ＼ん): none.
        QTest::newRow("an auxiliary without a rule after this part of speech")
            << std::vector<AccentPart>{AccentPart{u"動詞"_qs, 1, 2, u"ノミ"_qs, u"*"_qs}, AccentPart{u"助動詞"_qs, 1, 2, u"マセ"_qs, u"動詞%F4@1/助詞%F2@1"_qs},
                                       AccentPart{u"助動詞"_qs, 1, 1, u"ン"_qs, u"動詞%F4@0"_qs}}
            << std::optional<int>();
        QTest::newRow("an auxiliary after a verb") << std::vector<AccentPart>{AccentPart{u"動詞"_qs, 1, 2, u"ノミ"_qs, u"*"_qs},
                                                                            AccentPart{u"助動詞"_qs, 1, 2, u"マス"_qs, u"動詞%F4@1/助詞%F2@1"_qs}}
                                                   << std::optional<int>(3);
        QTest::newRow("no rule cannot tell") << std::vector<AccentPart>{kaisha, suffix(0, 2, u"ナド"_qs, u"*"_qs)} << std::optional<int>();
        QTest::newRow("unknown rule cannot tell") << std::vector<AccentPart>{kaisha, suffix(0, 2, u"ナド"_qs, u"Z9"_qs)} << std::optional<int>();
        QTest::newRow("C1 without the head's type")
            << std::vector<AccentPart>{kaisha, AccentPart{u"名詞"_qs, std::nullopt, 2, u"イン"_qs, u"C1"_qs}} << std::optional<int>();
        QTest::newRow("a bad @ number") << std::vector<AccentPart>{kaisha, suffix(0, 2, u"ナド"_qs, u"F2@x"_qs)} << std::optional<int>();
        QTest::newRow("nothing") << std::vector<AccentPart>{} << std::optional<int>();
    }
    void combine()
    {
        QFETCH(std::vector<AccentPart>, parts);
        QFETCH(std::optional<int>, accent);
        QCOMPARE(wf::combineAccent(parts), accent);
    }
};

QTEST_GUILESS_MAIN(TestAccentRules)
#include "tst_accentrules.moc"
