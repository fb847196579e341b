// Shadowing in follow-reading, through the main window: 跟读录音 ticked, every clip of follow-reading
// holds the reading while the learner's voice is recorded (here a voice input that "says" the clip
// itself, or one that has no microphone), the pitch helper compares it with the clip, the panel shows
// the figure, the attempt is kept in the tree and in the history, and R and P record again and play
// back. The learner's real capture path is tested in tests/core (tst_voicecapture).
#include "core/capture/voiceinput.h"
#include "core/history/shadowingattempts.h"
#include "core/maker/audiodecoder.h"
#include "core/media/clip.h"
#include "support/sqlfile.h"
#include "support/windowrig.h"
#include "trainer/exercises.h"
#include "trainer/historywindow.h"
#include "trainer/reviewpanel.h"
#include "trainer/shadowinghistory.h"
#include "trainer/shadowingpanel.h"
#include "trainer/shadowingview.h"
#include "trainer/wordlistmodel.h"
#include "ui/widgets/xpcheckbox.h"

#include <QSignalSpy>

#include <cmath>

using namespace wf;
using namespace wf::testing;

namespace {

// A learner who says exactly the model: the clip of the recording, with a little silence before it.
class ClipVoice : public VoiceInput
{
public:
    ClipVoice(const QString &recording, double from, double to)
    {
        Pcm pcm;
        QString error;
        if (!decodeAudio(recording, 16000, &pcm, {}, &error))
            qFatal("%s", qPrintable(error));
        m_samples.assign(3200, 0);
        for (std::size_t i = std::size_t(from * 16000); i < std::min(pcm.samples.size(), std::size_t(to * 16000)); ++i)
            m_samples.push_back(qint16(std::lround(pcm.samples[i] * 32767)));
    }
    bool record(double seconds, int, std::vector<qint16> *out, const std::atomic<bool> &, const std::function<void(float)> &level,
                QString *) override
    {
        out->assign(std::size_t(seconds * 16000), 0);
        std::copy_n(m_samples.begin(), std::min(out->size(), m_samples.size()), out->begin());
        level(0.5f);
        ++takes;
        return true;
    }
    std::atomic<int> takes = 0;

private:
    std::vector<qint16> m_samples;
};

class NoMicrophone : public VoiceInput
{
public:
    bool record(double, int, std::vector<qint16> *, const std::atomic<bool> &, const std::function<void(float)> &,
                QString *error) override
    {
        *error = voiceInputProblem(5 /* PA_ERR_NOENTITY */, QStringLiteral("No such entity"));
        return false;
    }
};

} // namespace

class TestShadowingPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TrainerRig> m_rig;

    MainWindow &main() { return *m_rig->main; }
    ReadingLoop &loop() { return main().readingArea().loop(); }

    ShadowingPanel *tickShadowing()
    {
        click(main().shadowCheck());
        return main().shadowing();
    }

    // The voice of row `row` (0-based) of the list: its own clip.
    std::unique_ptr<ClipVoice> voiceOf(int row)
    {
        const WordListModel &words = main().readingArea().words();
        const QString sound = words.untouched(row, WordListModel::SoundColumn);
        return std::make_unique<ClipVoice>(*m_rig->tree.tree().recording(sound),
                                           markSeconds(words.untouched(row, WordListModel::StartColumn)),
                                           markSeconds(words.untouched(row, WordListModel::EndColumn)));
    }

    void endClip()
    {
        m_rig->player.moveToEndMark();
        loop().pollTick();
    }

private slots:
    void initTestCase() { prepareWindowTests(); }
    void init()
    {
        m_rig = std::make_unique<TrainerRig>();
        QVERIFY2(m_rig->tree.ok, "the demo data tree is built next to the tests");
        QVERIFY(QTest::qWaitForWindowExposed(m_rig->main.get()));
    }
    void cleanup() { m_rig.reset(); }

    // The accent the course keeps with the word is the one whose steps are drawn, over the
    // dictionary's proposal (私 わたし is 平板型 0 in the dictionary; the course says 頭高型 1 here).
    void theCoursesAccentIsDrawn()
    {
        const QString word = main().readingArea().words().untouched(0, WordListModel::JpColumn);
        QString error;
        QVERIFY2(wf::testing::execSql(m_rig->tree.tree().wordDatabase(),
                                      {QStringLiteral("UPDATE study_accent SET accent = '1' WHERE jp = ?")}, {{word}}, &error),
                 qPrintable(error));
        main().reloadCourse();
        ShadowingPanel *panel = tickShadowing();
        panel->setVoiceInput(voiceOf(0));
        QSignalSpy shown(panel, &ShadowingPanel::figureShown);
        click(main().part<ButtonEx>("xuanxiang(1)"));
        endClip();
        QVERIFY(shown.wait(20000));
        QVERIFY(panel->view()->showsAccentSteps());
        QVERIFY2(panel->view()->accessibleDescription().contains(QStringLiteral("わ高た低し低")),
                 qPrintable(panel->view()->accessibleDescription()));
    }

    void eachClipIsSaidAfterAndCompared()
    {
        QTreeView *list = main().part<QTreeView>("ListView1");
        const int fullHeight = list->height();
        QVERIFY(!main().shadowing()); // built when first ticked
        ShadowingPanel *panel = tickShadowing();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(list->height() < fullHeight);
        QVERIFY(panel->geometry().top() > list->geometry().bottom()); // under the list, not over it
        QCOMPARE(main().shadowCheck()->value(), 1);
        panel->setVoiceInput(voiceOf(0));
        QSignalSpy shown(panel, &ShadowingPanel::figureShown);

        click(main().part<ButtonEx>("xuanxiang(1)"));
        endClip();
        QVERIFY(loop().holding());
        QVERIFY(!loop().pauseOn());
        QVERIFY(shown.wait(20000));
        QVERIFY2(panel->figure() && *panel->figure() >= 80,
                 qPrintable(panel->figureText() + QLatin1Char(' ') + panel->note()));
        QCOMPARE(panel->figureText(), QString::number(*panel->figure()));
        QVERIFY(panel->view()->hasModel() && panel->view()->hasAttempt());
        // The accent dictionary's steps for 私 わたし (平板型 0) over the model.
        QVERIFY(panel->view()->showsAccentSteps());
        QVERIFY2(panel->view()->accessibleDescription().contains(QStringLiteral("わ低た高し高")),
                 qPrintable(panel->view()->accessibleDescription()));
        QVERIFY(!panel->note().isEmpty());
        QVERIFY(QFile::exists(panel->lastAttemptFile()));
        QVERIFY(panel->lastAttemptFile().startsWith(m_rig->tree.tree().path(QStringLiteral("data/shadowing/"))));
        QVERIFY(panel->lastFigureMs() >= 0);
        shot(&main(), QStringLiteral("shadowing"));

        // The reading went on at the end of the take: the pause runs, then the next word.
        QVERIFY(!loop().holding() && loop().pauseOn());
        loop().pauseTick();
        loop().pauseTick();
        QCOMPARE(loop().curword(), 2);

        // The figure is in the history once the queue has stored it.
        const QString word = main().readingArea().words().untouched(0, WordListModel::JpColumn);
        ShadowingAttempts attempts(m_rig->tree.tree().historyDatabase());
        QTRY_COMPARE_WITH_TIMEOUT(attempts.attempts(main().courseKey(), word, nullptr).value_or(QList<ShadowingAttempt>{}).size(), 1,
                                  10000);
        const ShadowingAttempt kept = attempts.attempts(main().courseKey(), word, nullptr)->first();
        QCOMPARE(kept.figure, panel->figure());
        QCOMPARE(m_rig->tree.tree().path(QStringLiteral("data/shadowing/")) + kept.recording, panel->lastAttemptFile());

        // The history window shows the word's attempts in place of the missed words.
        QTest::keyClick(main().windowHandle(), Qt::Key_H, Qt::ControlModifier);
        HistoryWindow *history = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *h = qobject_cast<HistoryWindow *>(w); h && h->isVisible())
                history = h;
        QVERIFY(history);
        QVERIFY(!history->shadowing()->isVisible());
        click(history->findChild<ButtonEx *>(QStringLiteral("gendubtn")));
        QVERIFY(history->shadowing()->isVisible());
        QTreeWidget *words = history->shadowing()->wordList();
        QCOMPARE(words->topLevelItemCount(), 1);
        QCOMPARE(words->topLevelItem(0)->text(0), word);
        QCOMPARE(words->topLevelItem(0)->text(1), QStringLiteral("1"));
        QCOMPARE(words->topLevelItem(0)->text(2), QString::number(*panel->figure()));
        QCOMPARE(history->shadowing()->selectedAttempts().size(), 1);
        shot(history, QStringLiteral("history-shadowing"));
        history->close();

        // Unticked: the list has its height again and the reading no longer holds.
        click(main().shadowCheck());
        QVERIFY(!panel->isVisible());
        QCOMPARE(list->height(), fullHeight);
        endClip();
        QVERIFY(!loop().holding() && loop().pauseOn());
    }

    void keysRecordAgainAndPlayBack()
    {
        ShadowingPanel *panel = tickShadowing();
        panel->setVoiceInput(voiceOf(0));
        QSignalSpy shown(panel, &ShadowingPanel::figureShown);
        QWidget *window = &main();
        QTest::keyClick(window->windowHandle(), Qt::Key_R);
        QVERIFY(shown.wait(20000));
        QVERIFY(panel->figure().has_value());
        const QString first = panel->lastAttemptFile();
        QTest::qWait(5); // another millisecond, another file
        QTest::keyClick(window->windowHandle(), Qt::Key_R);
        QVERIFY(shown.wait(20000));
        QVERIFY(panel->lastAttemptFile() != first);
        QVERIFY(QFile::exists(first)); // every attempt is kept

        m_rig->player.calls.clear();
        QTest::keyClick(window->windowHandle(), Qt::Key_P);
        QVERIFY(m_rig->player.calls.contains(QStringLiteral("open ") + panel->lastAttemptFile()));
        QVERIFY(m_rig->player.isPlaying());

        // The keys belong to the word list's modes: in an exercise R is no recording.
        click(main().part<ButtonEx>("mianbtn(4)"));
        const int before = int(shown.count());
        QTest::keyClick(window->windowHandle(), Qt::Key_R);
        QTest::qWait(200);
        QVERIFY(!panel->recording());
        QCOMPARE(shown.count(), before);
    }

    void withoutAMicrophoneTheReadingGoesOn()
    {
        ShadowingPanel *panel = tickShadowing();
        panel->setVoiceInput(std::make_unique<NoMicrophone>());
        QSignalSpy shown(panel, &ShadowingPanel::figureShown);
        click(main().part<ButtonEx>("xuanxiang(1)"));
        endClip();
        QVERIFY(shown.wait(5000));
        QVERIFY2(panel->note().contains(QStringLiteral("没有找到麦克风")), qPrintable(panel->note()));
        QVERIFY(main().tip().contains(QStringLiteral("没有找到麦克风")));
        QCOMPARE(panel->figureText(), QStringLiteral("—"));
        QVERIFY(loop().pauseOn()); // as without shadowing
        loop().pauseTick();
        loop().pauseTick();
        QCOMPARE(loop().curword(), 2);
        QVERIFY(!QDir(m_rig->tree.tree().path(QStringLiteral("data/shadowing"))).exists());
    }

    // Without the pitch helper the attempt is kept all the same, in the tree and in the history,
    // without a figure, and the note says why.
    void withoutThePitchHelperTheAttemptIsKept()
    {
        ShadowingPanel *panel = tickShadowing();
        panel->setVoiceInput(voiceOf(0));
        panel->analyser().setProgram(m_rig->tree.tree().path(QStringLiteral("no-such-helper")));
        QSignalSpy shown(panel, &ShadowingPanel::figureShown);
        QTest::keyClick(main().windowHandle(), Qt::Key_R);
        QVERIFY(shown.wait(20000));
        QVERIFY(!panel->figure());
        QCOMPARE(panel->figureText(), QStringLiteral("—"));
        QVERIFY2(panel->note().contains(QStringLiteral("音调分析程序")), qPrintable(panel->note()));
        QVERIFY(QFile::exists(panel->lastAttemptFile()));
        const QString word = main().readingArea().words().untouched(0, WordListModel::JpColumn);
        ShadowingAttempts attempts(m_rig->tree.tree().historyDatabase());
        QTRY_COMPARE_WITH_TIMEOUT(attempts.attempts(main().courseKey(), word, nullptr).value_or(QList<ShadowingAttempt>{}).size(), 1,
                                  10000);
        QCOMPARE(attempts.attempts(main().courseKey(), word, nullptr)->first().figure, std::nullopt);
    }

    // Today's review reads words of several courses in one list: an attempt is kept under its
    // word's own course, not under the course the window has open.
    void reviewWordsKeepTheirOwnCourse()
    {
        const QString history = m_rig->tree.tree().historyDatabase();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(writeReviews(history, {{QStringLiteral("dext2"), QStringLiteral("これ"), now - 40 * 86400, 1}}));
        QCOMPARE(main().courseKey(), QStringLiteral("dext1"));
        main().chooseMode(MainWindow::Mode::Review);
        click(main().exercises()->reviewView()->part<ButtonEx>("fushibtn(4)")); // 听读
        QCOMPARE(main().readingArea().words().untouched(0, WordListModel::JpColumn), QStringLiteral("これ"));
        ShadowingPanel *panel = tickShadowing();
        QVERIFY(panel && panel->isVisible());
        panel->setVoiceInput(voiceOf(0));
        QSignalSpy shown(panel, &ShadowingPanel::figureShown);
        endClip();
        QVERIFY(shown.wait(20000));
        ShadowingAttempts attempts(history);
        QTRY_COMPARE_WITH_TIMEOUT(attempts.attempts(QStringLiteral("dext2"), QStringLiteral("これ"), nullptr).value_or(QList<ShadowingAttempt>{}).size(),
                                  1, 10000);
        QVERIFY(attempts.attempts(QStringLiteral("dext1"), QStringLiteral("これ"), nullptr).value_or(QList<ShadowingAttempt>{}).isEmpty());
    }

    void namedForAScreenReader()
    {
        ShadowingPanel *panel = tickShadowing();
        QCOMPARE(main().shadowCheck()->accessibleName().isEmpty() ? main().shadowCheck()->caption()
                                                                   : main().shadowCheck()->accessibleName(),
                 QStringLiteral("跟读录音"));
        QCOMPARE(panel->view()->accessibleName(), QStringLiteral("跟读对比图"));
        QVERIFY(panel->view()->accessibleDescription().contains(QStringLiteral("还没有你的录音")));
        for (const char *name : {"chonglubtn", "huifangbtn"}) {
            auto *b = panel->findChild<ButtonEx *>(QString::fromLatin1(name));
            QVERIFY(b && b->focusPolicy() & Qt::TabFocus);
            QVERIFY(!b->toolTip().isEmpty());
        }
        // The accent's steps, when the word's type is known, and in words.
        panel->view()->setAccent(QStringLiteral("はし"), 2);
        QVERIFY(panel->view()->showsAccentSteps());
        QVERIFY2(panel->view()->accessibleDescription().contains(QStringLiteral("は低し高")),
                 qPrintable(panel->view()->accessibleDescription()));
        panel->view()->setAccent(QStringLiteral("はし"), std::nullopt);
        QVERIFY(!panel->view()->showsAccentSteps());
    }
};

QTEST_MAIN(TestShadowingPanel)
#include "tst_shadowingpanel.moc"
