// The accent of words from the NAIST dictionary, as the command line's --accent gives it.
#include "core/pitch/accentdictionary.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<int>)

namespace {

struct Listed
{
    const char16_t *word, *reading;
    int type; // the standard (Tokyo) type a published accent dictionary lists
};

// Common words of a first-year course with their standard accent.
const Listed common[] = {
    {u"箸", u"はし", 1}, {u"橋", u"はし", 2}, {u"端", u"はし", 0}, {u"雨", u"あめ", 1}, {u"飴", u"あめ", 0},
    {u"日本", u"にほん", 2}, {u"銀行員", u"ぎんこういん", 3}, {u"先生", u"せんせい", 3}, {u"学生", u"がくせい", 0},
    {u"学校", u"がっこう", 0}, {u"大学", u"だいがく", 0}, {u"会社", u"かいしゃ", 0}, {u"電話", u"でんわ", 0},
    {u"新聞", u"しんぶん", 0}, {u"時計", u"とけい", 0}, {u"机", u"つくえ", 0}, {u"本", u"ほん", 1}, {u"猫", u"ねこ", 1},
    {u"犬", u"いぬ", 2}, {u"山", u"やま", 2}, {u"川", u"かわ", 2}, {u"花", u"はな", 2}, {u"鼻", u"はな", 0},
    {u"水", u"みず", 0}, {u"魚", u"さかな", 0}, {u"友達", u"ともだち", 0}, {u"子供", u"こども", 0}, {u"男", u"おとこ", 3},
    {u"女", u"おんな", 3}, {u"車", u"くるま", 0}, {u"駅", u"えき", 1}, {u"空", u"そら", 1}, {u"海", u"うみ", 1},
    {u"春", u"はる", 1}, {u"夏", u"なつ", 2}, {u"秋", u"あき", 1}, {u"冬", u"ふゆ", 2}, {u"朝", u"あさ", 1},
    {u"昼", u"ひる", 2}, {u"夜", u"よる", 1}, {u"今日", u"きょう", 1}, {u"明日", u"あした", 3}, {u"昨日", u"きのう", 2},
    {u"病院", u"びょういん", 0}, {u"図書館", u"としょかん", 2}, {u"音楽", u"おんがく", 1}, {u"天気", u"てんき", 1},
    {u"元気", u"げんき", 1}, {u"部屋", u"へや", 2}, {u"家族", u"かぞく", 1}, {u"名前", u"なまえ", 0},
    {u"言葉", u"ことば", 3}, {u"手紙", u"てがみ", 0}, {u"仕事", u"しごと", 0}, {u"料理", u"りょうり", 1},
    {u"野菜", u"やさい", 0}, {u"果物", u"くだもの", 2}, {u"買い物", u"かいもの", 0}, {u"食べる", u"たべる", 2},
    {u"飲む", u"のむ", 1}, {u"行く", u"いく", 0}, {u"来る", u"くる", 1}, {u"見る", u"みる", 1}, {u"書く", u"かく", 1},
    {u"読む", u"よむ", 1}, {u"話す", u"はなす", 2}, {u"聞く", u"きく", 0}, {u"起きる", u"おきる", 2}, {u"寝る", u"ねる", 0},
    {u"高い", u"たかい", 2}, {u"安い", u"やすい", 2}, {u"赤い", u"あかい", 0}, {u"白い", u"しろい", 2},
    {u"新しい", u"あたらしい", 4}, {u"大きい", u"おおきい", 3}, {u"小さい", u"ちいさい", 3}, {u"中国人", u"ちゅうごくじん", 4},
    {u"日本語", u"にほんご", 0}, {u"英語", u"えいご", 0}, {u"東京", u"とうきょう", 0}, {u"会社員", u"かいしゃいん", 3},
    {u"電話番号", u"でんわばんごう", 4},
};

} // namespace

class TestAccentDictionary : public QObject
{
    Q_OBJECT

    wf::AccentDictionary m_dictionary;

private slots:
    void initTestCase() { QVERIFY2(m_dictionary.available(), qPrintable(m_dictionary.error())); }

    void words_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<std::optional<int>>("type");
        QTest::addColumn<int>("morae");
        QTest::newRow("the entry of the given reading") << u"日本"_qs << u"にほん"_qs << u"にほん"_qs << std::optional<int>(2) << 3;
        QTest::newRow("the other reading") << u"日本"_qs << u"にっぽん"_qs << u"にっぽん"_qs << std::optional<int>(3) << 4;
        QTest::newRow("a reading in katakana") << u"橋"_qs << u"ハシ"_qs << u"はし"_qs << std::optional<int>(2) << 2;
        QTest::newRow("a compound combined") << u"銀行員"_qs << u"ぎんこういん"_qs << u"ぎんこういん"_qs << std::optional<int>(3) << 6;
        QTest::newRow("no reading: the dictionary's") << u"先生"_qs << QString() << u"せんせい"_qs << std::optional<int>(3) << 4;
        QTest::newRow("a reading no analysis spells") << u"箸"_qs << u"はしら"_qs << u"はしら"_qs << std::optional<int>() << 3;
        QTest::newRow("a word the dictionary does not know")
            << u"ぴかちゅもん"_qs << u"ぴかちゅもん"_qs << u"ぴかちゅもん"_qs << std::optional<int>() << 5;
        QTest::newRow("latin letters") << u"Wordfern"_qs << QString() << QString() << std::optional<int>() << 0;
        QTest::newRow("empty") << QString() << QString() << QString() << std::optional<int>() << 0;
    }
    void words()
    {
        QFETCH(QString, word);
        QFETCH(QString, reading);
        QFETCH(QString, shown);
        QFETCH(std::optional<int>, type);
        QFETCH(int, morae);
        const wf::WordAccent a = m_dictionary.lookup(word, reading);
        QCOMPARE(a.reading, shown);
        QCOMPARE(a.type, type);
        QCOMPARE(a.morae, morae);
    }

    // Dictionaries disagree on a few percent; at least nine in ten must be the listed type, and a
    // wrong one is worse than none: no more than one in twenty.
    void commonWords()
    {
        int right = 0, wrong = 0;
        QStringList misses;
        for (const Listed &w : common) {
            const QString word = QString::fromUtf16(w.word), reading = QString::fromUtf16(w.reading);
            const wf::WordAccent a = m_dictionary.lookup(word, reading);
            if (a.type == w.type) {
                ++right;
            } else {
                wrong += a.type.has_value();
                misses << QStringLiteral("%1 %2: %3 (listed %4)").arg(word, reading, a.type ? QString::number(*a.type) : u"none"_qs).arg(w.type);
            }
        }
        const int total = int(std::size(common));
        qInfo("%d of %d words as listed; missed: %s", right, total, qPrintable(misses.join(u"; ")));
        QVERIFY2(right * 10 >= total * 9, qPrintable(misses.join(u"; ")));
        QVERIFY2(wrong * 20 <= total, qPrintable(misses.join(u"; ")));
    }

    void missingDictionary()
    {
        const wf::AccentDictionary none(QStringLiteral("/nonexistent/naist"));
        QVERIFY(!none.available());
        QVERIFY(none.error().contains(u"open-jtalk-mecab-naist-jdic"_qs));
        const wf::WordAccent a = none.lookup(u"橋"_qs, u"はし"_qs);
        QCOMPARE(a.reading, u"はし"_qs);
        QCOMPARE(a.type, std::optional<int>());
    }
};

QTEST_GUILESS_MAIN(TestAccentDictionary)
#include "tst_accentdictionary.moc"
