// Times of the question engine on a large practice database: loading a set of 2,000 records (set
// query, move to last, order, question list), storing 1,000 answers one by one (one row update
// each, as the learner answers), and the reset of the whole set. Prints figures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QDir>
#include <cstdio>

#include "support/recordingeffects.h"
#include "support/fakeplayer.h"
#include "core/db/lessondb.h"
#include "core/exercise/questionengine.h"
#include "core/exercise/scoring.h"

using namespace wf;

namespace {

constexpr int kSetSize = 2000;
constexpr int kOtherSets = 8; // rows of other sets in the same table
// Half of kSetSize, so the loop in main can step on after each answer without needing more
// questions than the set holds.
constexpr int kAnswers = 1000;

// Fills a new file with the practice table. Returns false when the file can't be opened or the
// commit fails.
bool makeDatabase(const QString &file)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE lianxi (id TEXT, idd TEXT, timu TEXT, a TEXT, b TEXT, c TEXT, d TEXT, "
                                  "xuanxiang TEXT, daan TEXT, start TEXT, \"end\" TEXT, sound TEXT, nin TEXT, shuru TEXT)"));
            // One transaction around all 18,000 inserts; without it SQLite would commit each row
            // by itself, which is far slower.
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO lianxi VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
            // The bound is inclusive: set 0 is the one measured, and sets 1 to 8 only make the
            // table larger.
            for (int set = 0; set <= kOtherSets; ++set) {
                // Set 0 gets the id "bench0中选日单词"; main hands the engine just the "bench0" part.
                const QString id = QStringLiteral("bench%1中选日单词").arg(set);
                for (int i = 1; i <= kSetSize; ++i) {
                    const QString n = QString::number(i);
                    // Values bind by position, so their order must follow the columns of CREATE
                    // TABLE, with one value for each of the 14 placeholders. The option letter
                    // cycles with i: 1 gives b, 2 gives c, 3 gives d, 4 gives a.
                    for (const QVariant &v : QVariantList{id, n, "题目" + n, "甲" + n, "乙" + n, "丙" + n, "丁" + n,
                                                          QString(QChar(u'a' + i % 4)), "答案" + n, n,
                                                          QString::number(i + 1), "lesson", "您未做此题", "?"})
                        q.addBindValue(v);
                    q.exec();
                }
            }
            ok = db.commit();
        }
    }
    // The connection may be removed only once db and the query are gone, which is why they live in
    // the inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // SQLite creates a missing database file but not a missing folder.
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    const DataTree tree(dir.path());
    if (!makeDatabase(tree.practiceDatabase())) {
        std::fprintf(stderr, "cannot create the benchmark database\n");
        return 1;
    }
    RecordingEffectOutput sounds;
    Effects effects(tree, Effects::trainerEffects(), &sounds);
    FakePlayer player;
    LessonDb practice;
    if (QString error; !practice.open(tree.practiceDatabase(), {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ExerciseShared shared(tree, &player, &effects);
    QuestionEngine engine(shared, &practice, [] { return QStringLiteral("bench0"); });
    // The loop below calls next() itself, outside the timed part.
    engine.setAutoNext(false);
    engine.setShuffle(true);

    QElapsedTimer t;
    t.start();
    engine.loadQuestions();
    const double loadMs = t.nsecsElapsed() / 1e6;

    engine.start();
    qint64 storeNs = 0;
    int problems = 0;
    // Connected after loading and start(), so only problems reported from the answering loop
    // onwards are counted.
    QObject::connect(&shared, &ExerciseShared::problem, [&problems] { ++problems; });
    for (int k = 0; k < kAnswers; ++k) {
        t.restart();
        // Cycles through the four options without looking at which one is right.
        engine.answer(k % 4);
        storeNs += t.nsecsElapsed();
        engine.next();
    }

    ScoreSheet sheet;
    // Opened on the id the engine loaded, and before the clock restarts, so resetMs covers reset()
    // alone.
    sheet.open({ExerciseKind::Choice, Direction::MeaningToWord, tree.practiceDatabase(), QStringLiteral("lianxi"), engine.lianxiid(), kSetSize});
    t.restart();
    const bool reset = sheet.reset();
    const double resetMs = t.nsecsElapsed() / 1e6;

    std::printf("question set of %d records (table of %d): load %.1f ms\n", shared.itemtotal(),
                kSetSize * (kOtherSets + 1), loadMs);
    // Nanoseconds to milliseconds, then the mean: 250,000,000 ns would print as 250.0 ms in all
    // and 0.250 ms per answer.
    std::printf("%d answers stored one by one: %.1f ms in all, %.3f ms per answer (%d failed)\n", kAnswers,
                storeNs / 1e6, storeNs / 1e6 / kAnswers, problems);
    std::printf("reset of the whole set (%d records, one update each): %.1f ms%s\n", kSetSize, resetMs,
                reset ? "" : " (failed)");
    return 0;
}
