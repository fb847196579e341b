// The lesson schema's rules: set ids, direction words both ways, the course keys of both course
// lists, and the sound names no course may take.
#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"
#include "core/maker/coursewriter.h"
#include "core/maker/questionsets.h"
#include "core/media/effects.h"
#include "support/sqlfile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace wf;
using namespace wf::testing;

Q_DECLARE_METATYPE(wf::Direction)

class TestLessonSchema : public QObject
{
    Q_OBJECT

private slots:
    void setIds_data()
    {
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
        QTest::addColumn<int>("direction"); // -1: none
        QTest::newRow("中选日") << QStringLiteral("中选日") << int(Direction::MeaningToWord);
        QTest::newRow("日选中") << QStringLiteral("日选中") << int(Direction::WordToMeaning);
        QTest::newRow("音选中") << QStringLiteral("音选中") << int(Direction::SoundToWord);
        QTest::newRow("empty") << QStringLiteral("") << -1;
        QTest::newRow("trailing blank") << QStringLiteral("中选日 ") << -1;
        QTest::newRow("with the set word") << QStringLiteral("日选中单词") << -1;
        QTest::newRow("learner's title") << QStringLiteral("看词义选单词") << -1;
        QTest::newRow("number") << QStringLiteral("0") << -1;
    }
    void directionWordsBothWays()
    {
        QFETCH(QString, word);
        QFETCH(int, direction);
        const std::optional<Direction> found = directionOfWord(word);
        QCOMPARE(found ? int(*found) : -1, direction);
        if (found)
            QCOMPARE(directionWord(*found), word);
    }

    // The directions in the order the history numbers them, and the maker's list of their words.
    void directionOrder()
    {
        QStringList words;
        for (Direction d : AllDirections) {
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
            QCOMPARE(byWord.size(), words.size());
            QCOMPARE(byDirection.size(), byWord.size());
            for (size_t i = 0; i < byWord.size(); ++i) {
                QCOMPARE(byDirection[i].timu, byWord[i].timu);
                QCOMPARE(byDirection[i].xuanxiang, byWord[i].xuanxiang);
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
        QStringList keys{QStringLiteral("stale")};
        QVERIFY2(readCourseKeys(db, &keys, &error), qPrintable(error));
        QCOMPARE(keys, (QStringList{QStringLiteral("dext2"), QStringLiteral("dext1"), QStringLiteral("huihua1")}));

        std::vector<CourseEntry> courses;
        QVERIFY2(readCourses(db, &courses, &error), qPrintable(error));
        QStringList rows;
        for (const CourseEntry &c : courses)
            rows << QStringList{c.list, c.name, c.key, c.time}.join(QLatin1Char('|'));
        QCOMPARE(rows, (QStringList{QStringLiteral("1|第2课|dext2|2"), QStringLiteral("1|第1课|dext1|1"),
                                    QStringLiteral("1|无代号||4"), QStringLiteral("2|会话 1|huihua1|1"),
                                    QStringLiteral("2|第2课|dext2|3"), QStringLiteral("2|空||5")}));
    }

    void courseKeysWithoutTheTable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("words.sqlite"));
        QString error;
        QVERIFY(execSql(path, {QStringLiteral("CREATE TABLE study (id TEXT)")}, {}, &error));
        LessonDb db;
        QVERIFY(db.open(path));
        QStringList keys{QStringLiteral("kept")};
        QVERIFY(!readCourseKeys(db, &keys, &error));
        QVERIFY2(error.contains(QLatin1String("kecheng")), qPrintable(error));
        QCOMPARE(keys, QStringList{QStringLiteral("kept")});
        std::vector<CourseEntry> courses(1);
        QVERIFY(!readCourses(db, &courses, &error));
        QCOMPARE(courses.size(), size_t(1));
    }

    // The effects' sound files lie beside the recordings: their names are the ones a course may not
    // take, in the effects' order.
    void effectNamesAreReserved()
    {
        QCOMPARE(effectSoundNames(), (QStringList{QStringLiteral("Clique"), QStringLiteral("wrong"), QStringLiteral("click"),
                                                  QStringLiteral("WordRight"), QStringLiteral("tuoba"),
                                                  QStringLiteral("zhongba")}));
        QCOMPARE(reservedSoundNames(), effectSoundNames());
    }
};

QTEST_GUILESS_MAIN(TestLessonSchema)
#include "tst_lessonschema.moc"
