// Saving a made course into a copy of the demo tree: the key proposal, a new course in both
// databases and music/, question sets without a repeated answer, correcting an existing course with
// the learner's answers kept, and faults that leave every byte of the tree as it was.
#include "core/base/datatree.h"
#include "core/db/lessondb.h"
#include "core/maker/coursewriter.h"
#include "core/maker/questionsets.h"
#include "core/maker/wordsource.h"
#include "support/demotree.h"
#include "support/sqlfile.h"
#include "support/unprivileged.h"
#include "support/wavfile.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace wf;
using namespace wf::testing;

namespace {

// Lets a test write a row on one line. The reading may be empty, as the 20,000-word test leaves
// it; the marks go in unchecked, so a test can also pass ones a save refuses.
DraftRow word(const QString &jp, const QString &fy, const QString &cn, double start, double end)
{
    DraftRow r;
    r.jp = jp;
    r.fy = fy;
    r.cn = cn;
    r.start = start;
    r.end = end;
    return r;
}

// Japanese, readings and meanings all differ, so each direction has more than the four different
// texts a question set needs. The marks are exact in binary and in three decimals: 2.125 is stored
// as the text 2.125, with no rounding to blur a comparison.
std::vector<DraftRow> fiveWords()
{
    return {word("山", "やま", "山", 0.25, 1.0), word("川", "かわ", "河", 1.5, 2.125), word("空", "そら", "天空", 2.5, 3.0),
            word("海", "うみ", "海", 3.5, 4.0), word("木", "き", "树", 4.5, 5.0)};
}

QString wordDb(const DemoTree &demo)
{
    return demo.tree().wordDatabase();
}

QString practiceDb(const DemoTree &demo)
{
    return demo.tree().practiceDatabase();
}

// Every row of a table but those of the course `key`, as text.
QStringList otherRows(const QString &file, const QString &table, const QString &key)
{
    // The rows left out are those whose id begins with the key, so for c1 a course c10 would be
    // left out too, and for dext1 its text rows dext1基本课文 as well as its words. The table name is
    // put in by arg() because SQL cannot bind one; "end" is quoted as it is an SQL keyword. The
    // rowid order makes two lists comparable as they stand, so a moved row shows as well as a
    // changed one.
    return queryColumn(file, QStringLiteral("SELECT id || '|' || idd || '|' || timu || '|' || nin || '|' || shuru "
                                            "|| '|' || start || '|' || \"end\" FROM %1 WHERE id NOT LIKE ? ORDER BY rowid")
                                 .arg(table),
                       {key + QLatin1Char('%')});
}

} // namespace

// Holds no fields: each test that needs a tree makes its own DemoTree, so nothing saved by one
// test or data row reaches the next. QTest pairs a slot with the one of the same name ending in
// _data and runs it once per row; renaming one without the other breaks the pair.
class TestCourseWriter : public QObject
{
    Q_OBJECT

private slots:
    void keyIsProposedFromTheName_data();
    void keyIsProposedFromTheName();
    void onlySafeKeysAreTaken_data();
    void onlySafeKeysAreTaken();
    void newCourseAppearsInTheTree();
    void questionSetsNeverRepeatTheAnswer();
    void fewerThanFourWordsGetNoQuestionSets();
    void correctingACourseKeepsItsAnswers();
    void twentyThousandWordsAreSaved();
    void faultsLeaveTheTreeAsItWas_data();
    void faultsLeaveTheTreeAsItWas();
    void refusalsLeaveNoSideFiles_data();
    void refusalsLeaveNoSideFiles();
};

// The expected keys show two ways round a clash: a name ending in a letter gets the number
// straight after it (Click2), one ending in a digit gets an underscore first (dext1_2), so that
// the number is not read as part of the old one.
void TestCourseWriter::keyIsProposedFromTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("letters and digits kept") << "Lesson 5: Food!" << "Lesson5Food";
    // Nothing of this name can stand in a key, so a numbered key is proposed instead.
    QTest::newRow("a Chinese name") << "第四课 我的家" << "c1";
    QTest::newRow("a course key of the tree") << "dext1" << "dext1_2";
    // The clash is with dext2, yet the proposal keeps the capitals of the name it was given.
    QTest::newRow("letter case aside") << "DEXT2" << "DEXT2_2";
    QTest::newRow("a sound effect") << "Click" << "Click2";
    QTest::newRow("a recording in music/") << "tuoba" << "tuoba2";
    QTest::newRow("a path") << "../../etc/passwd" << "etcpasswd";
    // 30 characters come down to 24, well under the 33 that the key check refuses, so a number
    // added after a clash still fits.
    QTest::newRow("long names are cut") << QString(30, QLatin1Char('x')) << QString(24, QLatin1Char('x'));
}

void TestCourseWriter::keyIsProposedFromTheName()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    DemoTree demo;
    QVERIFY(demo.ok);
    // Asking for a proposal reserves nothing: only a saved course makes the next proposal move on,
    // as c1 to c2 in the test of a new course.
    QCOMPARE(proposeCourseKey(demo.tree(), name), key);
}

// A key becomes a file name (music/c1.wav) and the beginning of row ids (c1单词), which is why
// separators and the parent folder must be refused.
void TestCourseWriter::onlySafeKeysAreTaken_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain") << "dext9" << true;
    QTest::newRow("underscore and dash") << "my_course-2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent folder") << ".." << false;
    QTest::newRow("separator") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("leading dash") << "-x" << false;
    QTest::newRow("blank") << "my course" << false;
    QTest::newRow("not ASCII") << "课程" << false;
    QTest::newRow("33 characters") << QString(33, QLatin1Char('k')) << false;
    QTest::newRow("sound effect") << "WRONG" << false;
}

void TestCourseWriter::onlySafeKeysAreTaken()
{
    QFETCH(QString, key);
    QFETCH(bool, taken);
    QString error;
    // The check gets no tree, so it judges only the form of the key; whether a course already uses
    // it is asked elsewhere, by courseKeyFree and by the save.
    QCOMPARE(checkCourseKey(key, &error), taken);
    // A message must come with each refusal, and none with a key that is taken.
    QCOMPARE(error.isEmpty(), taken);
}

// Follows one save through everything it writes: the course list, the study rows, the copied
// recording and the question sets. Last it checks that the rows of the other courses are the same
// as before.
void TestCourseWriter::newCourseAppearsInTheTree()
{
    DemoTree demo;
    QVERIFY(demo.ok);
    const DataTree tree = demo.tree();
    // Taken before the key is proposed, on the expectation that it will be c1. Should another key
    // come out, its new rows would not be left out of the second reading and the comparison at the
    // end would fail.
    const QStringList otherStudy = otherRows(wordDb(demo), QStringLiteral("study"), QStringLiteral("c1"));
    const QStringList otherPractice = otherRows(practiceDb(demo), QStringLiteral("lianxi"), QStringLiteral("c1"));
    const QString recording = demo.dir.filePath(QStringLiteral("lesson.wav"));
    QVERIFY(writeWav(recording, 6.0));

    CourseDraft draft;
    // The line break must not reach the course list, where a name is one line: it is expected back
    // as a blank. With no ASCII letter or digit in it, the name also leads to the key c1.
    draft.name = QStringLiteral("我的\n课程");
    draft.key = proposeCourseKey(tree, draft.name);
    draft.list = QStringLiteral("2");
    draft.recording = recording;
    draft.rows = fiveWords();
    QString notice, error;
    QVERIFY2(saveCourse(tree, draft, &notice, &error), qPrintable(error));
    QVERIFY2(notice.contains(QStringLiteral("5 个单词")), qPrintable(notice));
    // The save has used up c1, so the next name without usable characters gets c2.
    QCOMPARE(proposeCourseKey(tree, QStringLiteral("第五课")), QStringLiteral("c2"));

    LessonDb db;
    QVERIFY(db.open(tree.wordDatabase()));
    QVERIFY(db.courseQuery(QStringLiteral("2")));
    // The new course is expected at the end of its list, hence the last row; courses that were in
    // the list before it come first.
    QCOMPARE(db.fieldAt(db.rowCount() - 1, QStringLiteral("kb")), QStringLiteral("c1"));
    QCOMPARE(db.fieldAt(db.rowCount() - 1, QStringLiteral("kecheng")), QStringLiteral("我的 课程")); // one plain line
    QCOMPARE(db.fieldAt(db.rowCount() - 1, QStringLiteral("time")), QStringLiteral("4"));
    QVERIFY(db.setQuery(QStringLiteral("study"), QStringLiteral("c1单词")));
    QCOMPARE(db.rowCount(), 5);
    // Row 1 is the second word, 川, and its idd is 2 because idd counts from 1. In study rows the
    // meaning is the prompt (timu) and the Japanese the answer (daan).
    const QStringList second{db.fieldAt(1, "idd"),  db.fieldAt(1, "jp"),    db.fieldAt(1, "fy"),    db.fieldAt(1, "cn"),
                             db.fieldAt(1, "timu"), db.fieldAt(1, "daan"),  db.fieldAt(1, "start"), db.fieldAt(1, "end"),
                             db.fieldAt(1, "sound"), db.fieldAt(1, "nin"),  db.fieldAt(1, "shuru")};
    // The marks 1.5 and 2.125 are stored as text with three decimals. The last two values are what
    // a word not yet answered holds in nin and shuru.
    QCOMPARE(second, (QStringList{"2", "川", "かわ", "河", "河", "川", "1.500", "2.125", "c1", "您未做此题", "?"}));
    QCOMPARE(*tree.recording(QStringLiteral("c1")), tree.path(QStringLiteral("music/c1.wav")));
    QFile copied(tree.path(QStringLiteral("music/c1.wav"))), source(recording);
    QVERIFY(copied.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    // The recording is copied byte for byte, not converted.
    QCOMPARE(copied.readAll(), source.readAll());

    // The question sets: a question per word, four different options, the right one at its letter.
    LessonDb practice;
    QVERIFY(practice.open(tree.practiceDatabase()));
    for (const QString &direction : directionWords()) {
        // The id of a question set is key, direction and 单词 run together; setQuery replaces the
        // rows held, so the checks below see one direction at a time.
        QVERIFY(practice.setQuery(QStringLiteral("lianxi"), QStringLiteral("c1") + direction + QStringLiteral("单词")));
        QCOMPARE(practice.rowCount(), 5);
        for (int i = 0; i < 5; ++i) {
            const QString letter = practice.fieldAt(i, QStringLiteral("xuanxiang"));
            // xuanxiang names the column of the right option: when it is c, the text in column c
            // must equal daan.
            QCOMPARE(practice.fieldAt(i, letter), practice.fieldAt(i, QStringLiteral("daan")));
            // A set drops repeats, so a size of 4 proves that all four options differ.
            QCOMPARE(QSet<QString>({practice.fieldAt(i, "a"), practice.fieldAt(i, "b"), practice.fieldAt(i, "c"),
                                    practice.fieldAt(i, "d")}).size(), 4);
            // Question i is compared with word i, so the questions must also be stored in the
            // order of the words.
            QCOMPARE(practice.fieldAt(i, QStringLiteral("start")), QString::number(fiveWords()[size_t(i)].start, 'f', 3));
            QCOMPARE(practice.fieldAt(i, QStringLiteral("sound")), QStringLiteral("c1"));
        }
    }
    practice.close();
    db.close();
    QCOMPARE(otherRows(wordDb(demo), QStringLiteral("study"), QStringLiteral("c1")), otherStudy);
    QCOMPARE(otherRows(practiceDb(demo), QStringLiteral("lianxi"), QStringLiteral("c1")), otherPractice);
}

// Words sharing a meaning: no question shows its right answer twice; a direction with fewer than
// four different texts gets no set, and the notice names it.
void TestCourseWriter::questionSetsNeverRepeatTheAnswer()
{
    // Nine words with just four meanings: 这个 twice, 那个 four times, 哪个 twice, 书 once. That is the
    // fewest a question with Chinese options can do with, so each such question has to show all
    // four, and picking options by word instead of by text would soon repeat one.
    std::vector<ChoiceWord> words = {{"これ", "这个"}, {"それ", "那个"}, {"あれ", "那个"}, {"あの", "那个"},
                                     {"その", "那个"}, {"この", "这个"}, {"どれ", "哪个"}, {"どの", "哪个"}, {"本", "书"}};
    for (const QString &direction : directionWords()) {
        const std::vector<ChoiceQuestion> questions = buildQuestions(QStringLiteral("k"), words, direction);
        QCOMPARE(questions.size(), words.size());
        for (const ChoiceQuestion &q : questions) {
            const QSet<QString> options{q.options[0], q.options[1], q.options[2], q.options[3]};
            QVERIFY2(options.size() == 4, qPrintable(direction + q.idd));
            // The letter is turned into an index into options: a gives 0, d gives 3.
            QCOMPARE(q.options[q.xuanxiang.at(0).unicode() - 'a'], q.daan);
            // A word passes if its meaning is not the prompt, if it is the answer itself, or if it
            // is not shown. For the prompt 那个 with the answer それ, the words あれ, あの and その may not
            // appear, as each would be right too; これ, この, どれ, どの and 本 remain for the three wrong
            // options.
            if (direction == QStringLiteral("中选日")) // no other word of the prompt's meaning
                for (const ChoiceWord &w : words)
                    QVERIFY(w.cn != q.timu || w.jp == q.daan || !options.contains(w.jp));
        }
    }
    words.resize(5); // meanings: 这个, 那个 only
    QVERIFY(buildQuestions(QStringLiteral("k"), words, QStringLiteral("日选中")).empty());
    // The same five words do make a full set here, so this direction does not take its four
    // options from the two meanings.
    QCOMPARE(buildQuestions(QStringLiteral("k"), words, QStringLiteral("音选中")).size(), size_t(5));

    DemoTree demo;
    QVERIFY(demo.ok);
    CourseDraft draft;
    draft.name = draft.key = QStringLiteral("same");
    // With a sound and no recording, the course uses a recording already in the tree and none has
    // to be copied.
    draft.sound = QStringLiteral("dext1"); // the tree's own recording
    for (size_t i = 0; i < words.size(); ++i)
        draft.rows.push_back(word(words[i].jp, {}, words[i].cn, double(i), i + 0.5));
    QString notice, error;
    QVERIFY2(saveCourse(demo.tree(), draft, &notice, &error), qPrintable(error));
    // A direction without a set does not fail the save: the course is stored and the notice names
    // what was left out.
    QVERIFY2(notice.contains(QStringLiteral("“日选中”")), qPrintable(notice));
    QCOMPARE(queryValue(practiceDb(demo), QStringLiteral("SELECT count(*) FROM lianxi WHERE id = 'same音选中单词'")).toInt(), 5);
    QCOMPARE(queryValue(practiceDb(demo), QStringLiteral("SELECT count(*) FROM lianxi WHERE id = 'same日选中单词'")).toInt(), 0);
    // Under the prompt 那个 every other word but これ would be right too: only これ is asked that way.
    QCOMPARE(queryColumn(practiceDb(demo), QStringLiteral("SELECT daan FROM lianxi WHERE id = 'same中选日单词'")),
             QStringList{QStringLiteral("これ")});

}

// Three words cannot fill four options, so no direction gets a set. The save still succeeds with
// the three study rows, and the notice says that no questions were made.
void TestCourseWriter::fewerThanFourWordsGetNoQuestionSets()
{
    DemoTree demo;
    QVERIFY(demo.ok);
    CourseDraft draft;
    draft.name = QStringLiteral("三个词");
    draft.key = QStringLiteral("three");
    draft.sound = QStringLiteral("dext2");
    draft.rows = fiveWords();
    draft.rows.resize(3);
    QString notice, error;
    QVERIFY2(saveCourse(demo.tree(), draft, &notice, &error), qPrintable(error));
    QVERIFY2(notice.contains(QStringLiteral("没有生成选择题")), qPrintable(notice));
    QCOMPARE(queryValue(wordDb(demo), QStringLiteral("SELECT count(*) FROM study WHERE id = 'three单词'")).toInt(), 3);
    QCOMPARE(queryValue(practiceDb(demo), QStringLiteral("SELECT count(*) FROM lianxi WHERE id LIKE 'three%'")).toInt(), 0);
}

// Gives two courses learner's answers, then loads one, removes a word, moves a mark, adds a word
// and saves it under its own key. The answers of the words kept must survive, and nothing of the
// other courses may change.
void TestCourseWriter::correctingACourseKeepsItsAnswers()
{
    DemoTree demo;
    QVERIFY(demo.ok);
    const DataTree tree = demo.tree();
    const QString words = wordDb(demo), practice = practiceDb(demo);
    // One answer on a word that stays, one on a word that is removed below, and one in another
    // course, which would show a save reaching too far.
    QVERIFY(execSql(words, {"UPDATE study SET nin = 'わたし', shuru = '正确' WHERE id = 'dext1单词' AND jp = '私'",
                            "UPDATE study SET nin = 'x', shuru = '错误' WHERE id = 'dext1单词' AND jp = 'あなた'",
                            "UPDATE study SET nin = 'y', shuru = '错误' WHERE id = 'dext2单词' AND idd = '1'"}));
    // nin is set to the right answer itself, so the row for 私 must read 私 and 正确 after the
    // question sets are written anew.
    QVERIFY(execSql(practice, {"UPDATE lianxi SET nin = daan, shuru = '正确' WHERE id = 'dext1中选日单词' AND daan = '私'",
                               "UPDATE lianxi SET nin = 'z', shuru = '错误' WHERE id = 'dext2日选中单词' AND idd = '2'"}));
    // Read after the answers were put in, so the answers of dext2 are part of what must stay the
    // same.
    const QStringList otherStudy = otherRows(words, QStringLiteral("study"), QStringLiteral("dext1"));
    const QStringList otherPractice = otherRows(practice, QStringLiteral("lianxi"), QStringLiteral("dext1"));
    const QStringList courses = queryColumn(words, QStringLiteral("SELECT id || kecheng || kb || time FROM kecheng ORDER BY rowid"));
    // These rows belong to dext1 but are not its words. otherRows leaves out every id beginning
    // with dext1, so they need a check of their own.
    const QStringList text = queryColumn(words, QStringLiteral("SELECT jp FROM study WHERE id = 'dext1基本课文' ORDER BY rowid"));

    CourseDraft draft;
    QString error;
    QVERIFY2(loadCourse(tree, QStringLiteral("dext1"), &draft, &error), qPrintable(error));
    QCOMPARE(draft.name, QStringLiteral("第一课 人和国家"));
    QCOMPARE(draft.list, QStringLiteral("1"));
    QCOMPARE(draft.sound, QStringLiteral("dext1"));
    // A loaded course names its recording by sound. The empty recording means there is no new file
    // to copy in, and the save below keeps the one in the tree.
    QVERIFY(draft.recording.isEmpty());
    QCOMPARE(draft.rows.size(), size_t(24));
    QCOMPARE(draft.rows[0].jp, QStringLiteral("私"));
    // A word without marks holds -1, so this shows that real times were read from the database.
    QVERIFY(draft.rows[0].start >= 0 && draft.rows[0].end > draft.rows[0].start);

    draft.rows.erase(draft.rows.begin() + 1); // あなた
    // The word moved in time is the one with an answer: a changed mark must not cost the learner
    // that answer.
    draft.rows[0].start += 0.25;
    draft.rows.push_back(word("新しい", "あたらしい", "新的", 200, 201.5));
    QString notice;
    QVERIFY2(saveCourse(tree, draft, &notice, &error), qPrintable(error));

    QCOMPARE(storedAnswers(words, QStringLiteral("study"), QStringLiteral("dext1单词"), QStringLiteral("1")),
             QStringList{QStringLiteral("わたし|正确")});
    // 24 words less one plus one is 24 again, so the count below cannot show by itself that あなた is
    // gone.
    QCOMPARE(queryValue(words, QStringLiteral("SELECT count(*) FROM study WHERE id = 'dext1单词' AND jp = 'あなた'")).toInt(), 0);
    QCOMPARE(queryValue(words, QStringLiteral("SELECT count(*) FROM study WHERE id = 'dext1单词'")).toInt(), 24);
    QCOMPARE(queryValue(words, QStringLiteral("SELECT start FROM study WHERE id = 'dext1单词' AND idd = '1'")).toString(),
             QString::number(draft.rows[0].start, 'f', 3));
    // The three columns are joined without a separator: the text for no answer, the question mark
    // and the sound dext1. The added word starts unanswered and takes the recording of its course.
    QCOMPARE(queryValue(words, QStringLiteral("SELECT nin || shuru || sound FROM study WHERE id = 'dext1单词' AND jp = '新しい'")).toString(),
             QStringLiteral("您未做此题?dext1"));
    QCOMPARE(queryValue(practice, QStringLiteral("SELECT nin || shuru FROM lianxi WHERE id = 'dext1中选日单词' AND daan = '私'")).toString(),
             QStringLiteral("私正确"));
    QCOMPARE(queryValue(practice, QStringLiteral("SELECT count(*) FROM lianxi WHERE id = 'dext1音选中单词'")).toInt(), 24);
    QCOMPARE(otherRows(words, QStringLiteral("study"), QStringLiteral("dext1")), otherStudy);
    QCOMPARE(otherRows(practice, QStringLiteral("lianxi"), QStringLiteral("dext1")), otherPractice);
    // Compared in rowid order, so the corrected course must keep its name, time and place in the
    // list.
    QCOMPARE(queryColumn(words, QStringLiteral("SELECT id || kecheng || kb || time FROM kecheng ORDER BY rowid")), courses);
    QCOMPARE(queryColumn(words, QStringLiteral("SELECT jp FROM study WHERE id = 'dext1基本课文' ORDER BY rowid")), text);
}

// Saves exactly as many rows as a course may have; one more is refused in the test of faults. The
// Japanese texts all differ, but i % 100 leaves only 100 meanings, each shared by 200 words, so
// wrong options often have the meaning of the right one to avoid.
void TestCourseWriter::twentyThousandWordsAreSaved()
{
    DemoTree demo;
    QVERIFY(demo.ok);
    CourseDraft draft;
    draft.name = draft.key = QStringLiteral("big");
    draft.sound = QStringLiteral("dext3");
    for (int i = 0; i < MaxCourseRows; ++i)
        draft.rows.push_back(word(QStringLiteral("語%1").arg(i), {}, QStringLiteral("词%1").arg(i % 100), i, i + 0.5));
    QString notice, error;
    QVERIFY2(saveCourse(demo.tree(), draft, &notice, &error), qPrintable(error));
    QCOMPARE(queryValue(wordDb(demo), QStringLiteral("SELECT count(*) FROM study WHERE id = 'big单词'")).toInt(), MaxCourseRows);
    // One question per word in each of three directions.
    QCOMPARE(queryValue(practiceDb(demo), QStringLiteral("SELECT count(*) FROM lianxi WHERE id LIKE 'big%'")).toInt(), 3 * MaxCourseRows);
    // The six comparisons are all the pairs four options can form, so a count of 0 means no
    // question repeats an option.
    QCOMPARE(queryValue(practiceDb(demo), QStringLiteral("SELECT count(*) FROM lianxi WHERE id = 'big日选中单词' "
                                                         "AND (a = b OR a = c OR a = d OR b = c OR b = d OR c = d)")).toInt(), 0);
}

// The first column is a word the test below acts on, not only a label: a fault added here without
// a matching branch there would leave a good draft, and the save would succeed.
void TestCourseWriter::faultsLeaveTheTreeAsItWas_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::newRow("empty draft") << "empty" << "没有单词";
    // Messages count rows from 1, so the draft's rows[1] is row 2 here.
    QTest::newRow("row without marks") << "no marks" << "第 2 行（川）还没有时间标记";
    QTest::newRow("end before start") << "end before start" << "第 3 行（空）的结束时间不晚于开始时间";
    QTest::newRow("row without Japanese") << "no Japanese" << "第 1 行没有日文";
    QTest::newRow("key leaving the tree") << "key ../music/x" << "课程代号“../music/x”无效";
    QTest::newRow("key of a sound effect") << "key zhongba" << "音效";
    QTest::newRow("key of another course") << "key dext2" << "已被另一门课程使用";
    QTest::newRow("no name") << "no name" << "课程名称";
    QTest::newRow("too many rows") << "too many" << "最多 20000 个单词";
    QTest::newRow("recording that does not play") << "recording .txt" << "格式不能播放";
    QTest::newRow("missing recording file") << "recording missing" << "无法读取";
    QTest::newRow("no recording at all") << "no recording" << "没有找到课程的录音";
    QTest::newRow("missing word database") << "no word database" << "dc.bmp";
    QTest::newRow("missing practice database") << "no practice database" << "lianxi.mdb";
    QTest::newRow("read-only tree") << "read-only" << "不能写入";
    QTest::newRow("full disk at the recording") << "full disk recording" << "无法把录音写入";
    QTest::newRow("full disk at the databases") << "full disk databases" << "写入失败";
}

// Spoils a good draft or the tree in one way, notes every file, saves, and expects a refusal with
// the right reason and the same files with the same bytes. The draft is otherwise complete, so the
// one fault is what the message has to name.
void TestCourseWriter::faultsLeaveTheTreeAsItWas()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    DemoTree demo;
    QVERIFY(demo.ok);
    const DataTree tree = demo.tree();
    // The recordings lie outside the tree, so that they do not count among its files when these
    // are compared.
    QTemporaryDir outside;
    const QString recording = outside.filePath(QStringLiteral("lesson.wav"));
    QVERIFY(writeWav(recording, 6.0));

    CourseDraft draft;
    draft.name = QStringLiteral("新课");
    draft.key = QStringLiteral("fresh");
    draft.recording = recording;
    draft.rows = fiveWords();
    if (fault == QLatin1String("empty"))
        draft.rows.clear();
    if (fault == QLatin1String("no marks"))
        draft.rows[1].start = draft.rows[1].end = -1;
    // The third word starts at 2.5 and now ends at 2.0.
    if (fault == QLatin1String("end before start"))
        draft.rows[2].end = draft.rows[2].start - 0.5;
    // A blank and a tab: text that is only white space must count as missing.
    if (fault == QLatin1String("no Japanese"))
        draft.rows[0].jp = QStringLiteral(" \t");
    // What follows the four characters of the prefix is the key, so a new row for a bad key needs
    // no branch of its own.
    if (fault.startsWith(QLatin1String("key ")))
        draft.key = fault.mid(4);
    if (fault == QLatin1String("no name"))
        draft.name = QStringLiteral("  ");
    if (fault == QLatin1String("too many"))
        draft.rows.resize(MaxCourseRows + 1, draft.rows[0]);
    // The content is still a good WAV file; only the name ends in .txt, so the refusal must come
    // from the file name.
    if (fault == QLatin1String("recording .txt")) {
        draft.recording = outside.filePath(QStringLiteral("lesson.txt"));
        QVERIFY(QFile::copy(recording, draft.recording));
    }
    if (fault == QLatin1String("recording missing"))
        draft.recording = outside.filePath(QStringLiteral("gone.mp3"));
    // The draft points to a recording under its own key, but the tree has none by that name.
    if (fault == QLatin1String("no recording")) {
        draft.recording.clear();
        draft.sound = QStringLiteral("fresh");
    }
    if (fault == QLatin1String("no word database"))
        QVERIFY(QFile::remove(tree.wordDatabase()));
    if (fault == QLatin1String("no practice database"))
        QVERIFY(QFile::remove(tree.practiceDatabase()));
    // No recording has to be copied here, so the size limit is first met by the databases. The
    // 3,000 added words make them outgrow it.
    if (fault == QLatin1String("full disk databases")) { // a correction of a course that grows past the limit
        draft.key = QStringLiteral("dext1");
        draft.recording.clear();
        draft.sound = QStringLiteral("dext1");
        for (int i = 0; i < 3000; ++i)
            draft.rows.push_back(word(QStringLiteral("語%1").arg(i), QStringLiteral("ご"), QStringLiteral("词%1").arg(i), i, i + 0.5));
    }
    const QStringList folders = {QString(), QStringLiteral("pic/lianxi"), QStringLiteral("data"), QStringLiteral("music"), QStringLiteral("setting")};
    if (fault == QLatin1String("read-only")) {
        if (::geteuid() == 0)
            QSKIP("the superuser writes a read-only tree");
        // The right to enter the folders is kept, so the save can still find and read the files
        // and fails only where it has to write.
        for (const QString &f : folders)
            QVERIFY(QFile::setPermissions(tree.path(f), QFile::ReadOwner | QFile::ExeOwner));
    }
    // Taken after the fault is in place: a database removed above is missing from both lists and
    // is not held against the save.
    const QMap<QString, QByteArray> before = treeFiles(tree.root());

    struct rlimit saved = {};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (fault.startsWith(QLatin1String("full disk"))) {
        // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored,
        // it lets the write fail with an error, as on a full disk, and the save can deal with it.
        std::signal(SIGXFSZ, SIG_IGN);
        // For the recording, 1000 bytes end the copy early. For the databases the limit is the
        // size of the larger one: with files of 40,000 and 90,000 bytes it would be 90,000, so
        // what is there can be rewritten but the larger file cannot grow.
        const qint64 limit = fault.endsWith(QLatin1String("recording"))
            ? 1000
            : std::max(QFileInfo(tree.wordDatabase()).size(), QFileInfo(tree.practiceDatabase()).size());
        // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
        // again, and the limit has to be lifted after the save.
        const struct rlimit small = {rlim_t(limit), saved.rlim_max};
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    QString notice, error;
    // The result is kept and checked later, because a failing QVERIFY returns at once and would
    // leave the size limit and the read-only folders in force for the following rows.
    const bool saved_ = saveCourse(tree, draft, &notice, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    // Done for every fault, as it changes nothing that matters where the folders were writable.
    // The temporary tree could not be removed from folders left read-only.
    for (const QString &f : folders)
        QFile::setPermissions(tree.path(f), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!saved_);
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(notice.isEmpty());
    const QMap<QString, QByteArray> after = treeFiles(tree.root());
    // The names come first, joined into one text, so a file left over or lost is named in the
    // failure; only then are the contents compared.
    QCOMPARE(QStringList(after.keys()).join(QLatin1Char(' ')), QStringList(before.keys()).join(QLatin1Char(' ')));
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
}

// The databases in WAL mode, as the programs keep them, closed cleanly (no -wal, no -shm): a key
// looked at or a save refused leaves them so.
void TestCourseWriter::refusalsLeaveNoSideFiles_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a key in use asked for") << "key in use";
    QTest::newRow("a key proposed") << "propose";
    QTest::newRow("a new course on a key of the tree") << "new on dext1";
    QTest::newRow("a save without marks") << "no marks";
}

void TestCourseWriter::refusalsLeaveNoSideFiles()
{
    QFETCH(QString, what);
    DemoTree demo;
    QVERIFY(demo.ok);
    const DataTree tree = demo.tree();
    for (const QString &db : {tree.wordDatabase(), tree.practiceDatabase()})
        QCOMPARE(queryValue(db, QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
    // SQLite creates the -wal and -shm files beside a WAL database while it is in use, and removes
    // them when the last connection closes cleanly. One found here means that a connection was not
    // closed that way.
    const auto sideFiles = [&] {
        QStringList found;
        for (const QString &folder : {QStringLiteral("pic/lianxi"), QStringLiteral("data")})
            found += QDir(tree.path(folder)).entryList({QStringLiteral("*-wal"), QStringLiteral("*-shm")}, QDir::Files);
        return found;
    };
    // Makes sure the switch to WAL left nothing itself, so that anything found at the end comes
    // from the call under test.
    QCOMPARE(sideFiles(), QStringList());
    QString error, notice;
    CourseDraft draft;
    draft.name = QStringLiteral("x");
    // The key belongs to a course of the tree while the draft brings a recording of its own, as a
    // new course does, so the save has to refuse it.
    draft.key = QStringLiteral("dext1");
    draft.recording = demo.dir.filePath(QStringLiteral("lesson.wav"));
    QVERIFY(writeWav(draft.recording, 6.0));
    draft.rows = fiveWords();
    if (what == QLatin1String("key in use")) {
        QVERIFY(!courseKeyFree(tree, QStringLiteral("dext1"), &error));
        QVERIFY2(error.contains(QStringLiteral("已被使用")), qPrintable(error));
    } else if (what == QLatin1String("propose")) {
        // Looking for a free key has to read the tree as well, so a mere proposal could leave side
        // files too.
        QCOMPARE(proposeCourseKey(tree, QStringLiteral("dext1")), QStringLiteral("dext1_2"));
    } else {
        if (what == QLatin1String("no marks"))
            draft.rows[0].end = -1;
        QVERIFY(!saveCourse(tree, draft, &notice, &error));
    }
    QCOMPARE(sideFiles(), QStringList());
}

// Run by the superuser, as nobody: permissions do not stop the superuser.
int main(int argc, char *argv[])
{
    // The application object is made inside the function handed over, so Qt starts and every
    // temporary tree is created under the user the tests run as. The result of qExec, 0 when all
    // tests pass, is handed back through the helper.
    return runUnprivileged("coursewriter", [&] {
        QCoreApplication app(argc, argv);
        TestCourseWriter test;
        return QTest::qExec(&test, argc, argv);
    });
}
#include "tst_coursewriter.moc"
