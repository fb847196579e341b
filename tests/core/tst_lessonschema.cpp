// The lesson schema's rules: set ids, direction words both ways, the course keys of both course
// lists, and the sound names no course may take.
#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"
#include "core/db/wordset.h"
#include "core/maker/coursewriter.h"
#include "core/maker/questionsets.h"
#include "core/media/effects.h"
#include "support/sqlfile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace wf;
using namespace wf::testing;

// Checks, with Qt Test, how ids and direction words are put together and what the database readers
// return or leave alone when they fail. Qt Test runs a slot whose name ends in _data first and
// then calls the slot of the same name once for each row it added. The slots share no state: those
// that need a database write a small SQLite file into their own temporary directory, open it
// through LessonDb and compare what the readers give. Expected texts are written out literally, so
// changing a stored word or id form has to be repeated here.
Q_DECLARE_METATYPE(wf::Direction)

class TestLessonSchema : public QObject
{
    Q_OBJECT

private slots:
    // A question set's id is key, direction word, then 单词; a word set's id leaves the direction
    // word out. The key goes in verbatim: the quote in O'Neil is not escaped, and an empty key
    // leaves just the rest, 中选日单词 and 单词.
    void setIds_data()
    {
        // QFETCH looks a column up by name and checks its type, so names and types here have to
        // match those fetched in setIds.
        QTest::addColumn<QString>("key");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QString>("questionSet");
        QTest::addColumn<QString>("wordSet");
        QTest::newRow("meaning shown") << QStringLiteral("dext1") << Direction::MeaningToWord << QStringLiteral("dext1中选日单词") << QStringLiteral("dext1单词");
        QTest::newRow("word shown") << QStringLiteral("dext1") << Direction::WordToMeaning << QStringLiteral("dext1日选中单词") << QStringLiteral("dext1单词");
        QTest::newRow("heard") << QStringLiteral("dext1") << Direction::SoundToWord << QStringLiteral("dext1音选中单词") << QStringLiteral("dext1单词");
        QTest::newRow("key with quote") << QStringLiteral("O'Neil") << Direction::SoundToWord << QStringLiteral("O'Neil音选中单词") << QStringLiteral("O'Neil单词");
        QTest::newRow("empty key") << QStringLiteral("") << Direction::MeaningToWord << QStringLiteral("中选日单词") << QStringLiteral("单词");
    }
    void setIds()
    {
        QFETCH(QString, key);
        QFETCH(Direction, direction);
        QFETCH(QString, questionSet);
        QFETCH(QString, wordSet);
        QCOMPARE(questionSetId(key, direction), questionSet);
        QCOMPARE(wordSetId(key), wordSet);
    }

    // Every direction's word names it again; a text that is almost a direction word names none.
    void directionWordsBothWays_data()
    {
        QTest::addColumn<QString>("word");
        // An int rather than a Direction, so that a row can hold a value that no direction has.
        QTest::addColumn<int>("direction"); // -1: none
        QTest::newRow("中选日") << QStringLiteral("中选日") << int(Direction::MeaningToWord);
        QTest::newRow("日选中") << QStringLiteral("日选中") << int(Direction::WordToMeaning);
        QTest::newRow("音选中") << QStringLiteral("音选中") << int(Direction::SoundToWord);
        QTest::newRow("empty") << QStringLiteral("") << -1;
        // The text must match whole: a trailing blank is not trimmed, and in the next row a
        // direction word followed by 单词 is not accepted for its beginning.
        QTest::newRow("trailing blank") << QStringLiteral("中选日 ") << -1;
        QTest::newRow("with the set word") << QStringLiteral("日选中单词") << -1;
        QTest::newRow("learner's title") << QStringLiteral("看词义选单词") << -1;
        // 0 is the number of MeaningToWord, but a direction's number is not taken for its word.
        QTest::newRow("number") << QStringLiteral("0") << -1;
    }
    void directionWordsBothWays()
    {
        QFETCH(QString, word);
        QFETCH(int, direction);
        const std::optional<Direction> found = directionOfWord(word);
        // Folding "none" to -1 lets one comparison cover both kinds of row. A failed QCOMPARE
        // returns from the slot, so the way back below is tried only with the expected direction.
        QCOMPARE(found ? int(*found) : -1, direction);
        if (found)
            QCOMPARE(directionWord(*found), word);
    }

    // The directions in the order the history numbers them, and the maker's list of their words.
    void directionOrder()
    {
        QStringList words;
        for (Direction d : AllDirections) {
            // The count of words so far is also the next position: 0, then 1, then 2. Each
            // direction's value must therefore equal its place in AllDirections, without gaps.
            QCOMPARE(int(d), int(words.size()));
            words << directionWord(d);
        }
        QCOMPARE(words, (QStringList{QStringLiteral("中选日"), QStringLiteral("日选中"), QStringLiteral("音选中")}));
        QCOMPARE(directionWords(), words);
    }

    // A set built by the direction's word is the one built by the direction (same questions, same
    // right letters); a word that names no direction builds none.
    void questionsByWordOrDirection()
    {
        const std::vector<ChoiceWord> words = {{"学生", "学生"}, {"先生", "老师"}, {"医者", "医生"},
                                               {"会社員", "公司职员"}, {"銀行員", "银行职员"}};
        for (Direction d : AllDirections) {
            const std::vector<ChoiceQuestion> byWord = buildQuestions(QStringLiteral("k"), words, directionWord(d));
            const std::vector<ChoiceQuestion> byDirection = buildQuestions(QStringLiteral("k"), words, d);
            // One question for each word. The sizes are compared before the loop because it
            // indexes both vectors up to byWord's size; a mismatch leaves the slot here instead of
            // reading past an end.
            QCOMPARE(byWord.size(), words.size());
            QCOMPARE(byDirection.size(), byWord.size());
            for (size_t i = 0; i < byWord.size(); ++i) {
                QCOMPARE(byDirection[i].timu, byWord[i].timu);
                QCOMPARE(byDirection[i].xuanxiang, byWord[i].xuanxiang);
                // Options are compared position by position, so two separate builds from the same
                // key and words must also put them in the same order.
                for (int o = 0; o < ChoiceOptions; ++o)
                    QCOMPARE(byDirection[i].options[o], byWord[i].options[o]);
            }
        }
        QVERIFY(buildQuestions(QStringLiteral("k"), words, QStringLiteral("听写")).empty());
    }

    // Both lists, list 1 first whatever the rows' order in the file, each list in row order; a key in
    // both lists once; empty and missing keys and other lists left out.
    void courseKeysOfBothLists()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("words.sqlite"));
        QString error;
        // Eight rows, with one of list 2 first. dext2 stands in both lists, list 3 is no course
        // list, one key is empty and one NULL, and the id '1 ' with its blank does not count as
        // list 1.
        QVERIFY2(execSql(path,
                         {QStringLiteral("CREATE TABLE kecheng (id TEXT, kecheng TEXT, kb TEXT, time TEXT)"),
                          QStringLiteral("INSERT INTO kecheng VALUES ('2', '会话 1', 'huihua1', '1'),"
                                         "('1', '第2课', 'dext2', '2'), ('1', '第1课', 'dext1', '1'),"
                                         "('3', '别的', 'other', '1'), ('2', '第2课', 'dext2', '3'),"
                                         "('1', '无代号', '', '4'), ('2', '空', NULL, '5'), ('1 ', '空白', 'blank', '6')")},
                         {}, &error),
                 qPrintable(error));
        LessonDb db;
        QVERIFY(db.open(path));
        // An entry from before the call: a successful read must replace the list, not append to
        // it.
        QStringList keys{QStringLiteral("stale")};
        QVERIFY2(readCourseKeys(db, &keys, &error), qPrintable(error));
        // List 1 gives dext2 before dext1, as the rows lie, although their times are 2 and 1. List
        // 2 adds huihua1; its dext2 is already there.
        QCOMPARE(keys, (QStringList{QStringLiteral("dext2"), QStringLiteral("dext1"), QStringLiteral("huihua1")}));

        std::vector<CourseEntry> courses;
        QVERIFY2(readCourses(db, &courses, &error), qPrintable(error));
        QStringList rows;
        for (const CourseEntry &c : courses)
            rows << QStringList{c.list, c.name, c.key, c.time}.join(QLatin1Char('|'));
        // Six of the eight rows remain. Unlike the keys, the courses keep rows with an empty or
        // NULL key, both read as empty text, and keep dext2 once for each list; list 3 and '1 '
        // are still left out.
        QCOMPARE(rows, (QStringList{QStringLiteral("1|第2课|dext2|2"), QStringLiteral("1|第1课|dext1|1"),
                                    QStringLiteral("1|无代号||4"), QStringLiteral("2|会话 1|huihua1|1"),
                                    QStringLiteral("2|第2课|dext2|3"), QStringLiteral("2|空||5")}));
    }

    // A failed read names the missing table in its error and leaves the caller's list as it was.
    void courseKeysWithoutTheTable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("words.sqlite"));
        QString error;
        // A valid database with some other table, so that opening succeeds and the failure comes
        // from the read itself.
        QVERIFY(execSql(path, {QStringLiteral("CREATE TABLE study (id TEXT)")}, {}, &error));
        LessonDb db;
        QVERIFY(db.open(path));
        QStringList keys{QStringLiteral("kept")};
        QVERIFY(!readCourseKeys(db, &keys, &error));
        QVERIFY2(error.contains(QLatin1String("kecheng")), qPrintable(error));
        QCOMPARE(keys, QStringList{QStringLiteral("kept")});
        // One blank entry beforehand; a size still 1 afterwards shows that the failed read neither
        // cleared the vector nor added to it.
        std::vector<CourseEntry> courses(1);
        QVERIFY(!readCourses(db, &courses, &error));
        QCOMPARE(courses.size(), size_t(1));
    }

    // The accents beside a set's words: by Japanese and reading, only the set's own, a type that is
    // no number left out; the word pages carry them. A tree made before accents were kept has no
    // table: its words read as before, without accents.
    void accentsBesideTheWords()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("words.sqlite"));
        QString error;
        // Three words of k1 share the reading はし, and k2 repeats 橋, so neither the reading alone
        // nor the word without its set is enough to find the right accent.
        QStringList make{QStringLiteral("CREATE TABLE study (id TEXT, idd TEXT, jp TEXT, fy TEXT, cn TEXT, start TEXT, end TEXT, sound TEXT)"),
                         QStringLiteral("INSERT INTO study VALUES ('k1单词', '1', '橋', 'はし', '桥', '1', '2', 'k1'),"
                                        "('k1单词', '2', '箸', 'はし', '筷子', '2', '3', 'k1'), ('k1单词', '3', '端', 'はし', '边', '3', '4', 'k1'),"
                                        "('k2单词', '1', '橋', 'はし', '桥', '1', '2', 'k2')")};
        QVERIFY2(execSql(path, make, {}, &error), qPrintable(error));
        LessonDb db;
        QVERIFY(db.open(path));
        SetAccents accents;
        // Filled beforehand so that isEmpty below proves something: reading a set without the
        // accent table succeeds and still drops what was held before.
        accents.set(QStringLiteral("x"), QStringLiteral("y"), 1);
        QVERIFY2(readAccents(db, wordSetId(QStringLiteral("k1")), &accents, &error), qPrintable(error));
        QVERIFY(accents.isEmpty());
        WordPages pages;
        QVERIFY(pages.open(db, QStringLiteral("k1"), &error));
        QCOMPARE(pages.at(0).jp, QStringLiteral("橋"));
        QCOMPARE(pages.at(0).accent, std::optional<int>());

        // The table is added to the same file while db stays open, and the later reads go through
        // that db.
        QStringList fill = accentTableStatements();
        // For k1, 橋 read はし has 2 but read はじ has 1, and 端 has the text 高, which is no number and
        // so gives no accent. The 0 belongs to k2's 橋.
        fill << QStringLiteral("INSERT INTO study_accent VALUES ('k1单词', '橋', 'はし', '2'), ('k1单词', '箸', 'はし', '1'),"
                               "('k1单词', '端', 'はし', '高'), ('k2单词', '橋', 'はし', '0'), ('k1单词', '橋', 'はじ', '1')");
        QVERIFY2(execSql(path, fill, {}, &error), qPrintable(error));
        QVERIFY2(readAccents(db, wordSetId(QStringLiteral("k1")), &accents, &error), qPrintable(error));
        QCOMPARE(accents.of(QStringLiteral("橋"), QStringLiteral("はし")), std::optional<int>(2));
        QCOMPARE(accents.of(QStringLiteral("箸"), QStringLiteral("はし")), std::optional<int>(1));
        QCOMPARE(accents.of(QStringLiteral("端"), QStringLiteral("はし")), std::optional<int>());
        QCOMPARE(accents.of(QStringLiteral("橋"), QStringLiteral("はじ")), std::optional<int>(1));
        QVERIFY(pages.open(db, QStringLiteral("k1"), &error));
        QCOMPARE(pages.at(0).accent, std::optional<int>(2));
        QCOMPARE(pages.at(1).accent, std::optional<int>(1));
        QCOMPARE(pages.at(2).accent, std::optional<int>());
        // Rows of two courses, each with its own course's accent.
        std::vector<qint64> both;
        // Puts k2's only row before k1's first one. Both are 橋 read はし, so only the set each row
        // belongs to can tell accent 0 from accent 2.
        QVERIFY(db.readSetRowIds(lessontable::Study, wordSetId(QStringLiteral("k2")), &both, &error));
        std::vector<qint64> first;
        QVERIFY(db.readSetRowIds(lessontable::Study, wordSetId(QStringLiteral("k1")), &first, &error));
        both.push_back(first.front());
        pages.openRows(db, both);
        // 0 is an accent of its own, distinct from the empty optional that means none.
        QCOMPARE(pages.at(0).accent, std::optional<int>(0));
        QCOMPARE(pages.at(1).accent, std::optional<int>(2));

        // A course of many words has them all.
        QVERIFY2(execSql(path, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                                               "INSERT INTO study_accent SELECT 'k3单词', 'w' || i, 'あ', i % 2 FROM n")},
                         {}, &error),
                 qPrintable(error));
        QVERIFY2(readAccents(db, wordSetId(QStringLiteral("k3")), &accents, &error), qPrintable(error));
        // The accent is i % 2, so w1 has 1 and w1200 has 0. Checking the first and the last word
        // would show a read that stops partway.
        QCOMPARE(accents.of(QStringLiteral("w1"), QStringLiteral("あ")), std::optional<int>(1));
        QCOMPARE(accents.of(QStringLiteral("w1200"), QStringLiteral("あ")), std::optional<int>(0));
    }

    // The effects' sound files lie beside the recordings: their names are the ones a course may not
    // take, in the effects' order.
    void effectNamesAreReserved()
    {
        // The whole list is compared, order and letter case included, so adding, renaming or
        // moving an effect has to be repeated here.
        QCOMPARE(effectSoundNames(), (QStringList{QStringLiteral("Clique"), QStringLiteral("wrong"), QStringLiteral("click"),
                                                  QStringLiteral("WordRight"), QStringLiteral("tuoba"),
                                                  QStringLiteral("zhongba")}));
        QCOMPARE(reservedSoundNames(), effectSoundNames());
    }
};

// Runs the tests with a QCoreApplication, without a GUI. The class with Q_OBJECT is defined in
// this source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestLessonSchema)
#include "tst_lessonschema.moc"
