// The mini reader's strip, driven offscreen on a copy of the demo data tree with a fake player:
// ticks of the reading loop are given by hand, menu choices go through the menu's own actions.
#include "core/base/datatree.h"
#include "support/recordingeffects.h"
#include "support/fakeplayer.h"
#include "core/import/legacyimport.h"
#include "core/db/lessondb.h"
#include "core/media/mpvplayer.h"
#include "core/base/settingsfile.h"
#include "course/coursedialog.h"
#include "minireader/stripwindow.h"
#include "ui/menu/cmenu.h"
#include "ui/widgets/fittext.h"
#include "ui/widgets/fonts.h"
#include "ui/widgets/accentmarks.h"
#include "core/accent/notation.h"
#include "core/accent/morae.h"
#include "core/db/lessonschema.h"
#include "support/demotree.h"
#include "support/sqlfile.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <memory>

using namespace wf;
using namespace wf::testing;

namespace {

struct StoredWord
{
    QString jp, fy, cn, sound;
};

// The vocabulary of a course as the word database holds it, in query order.
QList<StoredWord> wordsOf(const DataTree &tree, const QString &courseKey)
{
    LessonDb db;
    QList<StoredWord> words;
    if (!db.open(tree.wordDatabase()) || !db.setQuery(QStringLiteral("study"), courseKey + QStringLiteral("单词")))
        return words;
    for (db.moveFirst(); !db.atEnd(); db.moveNext())
        words.append({db.field(QStringLiteral("jp")), db.field(QStringLiteral("fy")), db.field(QStringLiteral("cn")),
                      db.field(QStringLiteral("sound"))});
    return words;
}

void sendKey(QWidget *w, QEvent::Type type, Qt::Key key, bool autoRepeat)
{
    QKeyEvent e(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &e);
}

} // namespace

class StripWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsReadingTheFirstWordOfTheStoredCourse();
    void readingLineCarriesTheAccent();
    void nextWordFollowsThePause_data();
    void nextWordFollowsThePause();
    void repeatCountReadsEachWordThatOften();
    void keysWhileReadingChangeNothing();
    void keysWhileStoppedReadTheRowSelectedAtRelease_data();
    void keysWhileStoppedReadTheRowSelectedAtRelease();
    void lineItemsHideAndShowTheirLine_data();
    void lineItemsHideAndShowTheirLine();
    void exitClosesHalfASecondLater();
    void courseChooserShowsTheNewCourseWithoutReading_data();
    void courseChooserShowsTheNewCourseWithoutReading();
    void emptyCourseShowsAClearLine();
    void missingRecordingDoesNotStallTheLoop();
    void accessWordDatabaseIsImportedOnFirstUse();
    void longTextIsElided();
    void hugeTextIsCutBeforeLayout();
    void damagedDatabaseSaysSqlitesReason();
    void recordingThatIsNotAudioIsSaid();
    void menuOpensOnTheTextOnly();
    void menuFromTheKeyboard_data();
    void menuFromTheKeyboard();
    void leftButtonDragsOnTheMarginsOnly_data();
    void leftButtonDragsOnTheMarginsOnly();
    void playStartsOverAndAStoppedPauseKeepsItsCount();
    void closingTheStripClosesTheChooser();
    void followsACourseStoredByAnotherProgram_data();
    void followsACourseStoredByAnotherProgram();
    void placeAndSettersAreRemembered_data();
    void placeAndSettersAreRemembered();
    void dueWordsAreReadMostForgottenFirst();
    void noDueWordsIsSaid();

private:
    StripWindow &makeWindow();
    void choose(const QString &alias);
    int opensSince(int callIndex) const;

    QTemporaryDir m_dir;
    DataTree m_tree;
    QByteArray m_settings; // the demo's settings file, put back before every test
    QList<StoredWord> m_words;
    std::unique_ptr<FakePlayer> m_player;
    std::unique_ptr<RecordingEffectOutput> m_effects;
    std::unique_ptr<StripWindow> m_window;
};

void StripWindowTest::initTestCase()
{
    installFontSubstitutes();
    QVERIFY(m_dir.isValid());
    QVERIFY(copyDemoFolders(m_dir.path(), {"pic", "data", "images"}));
    m_tree = DataTree(m_dir.path());
    QString problem;
    QVERIFY2(m_tree.holdsDatabases(&problem), qPrintable(problem));
    m_words = wordsOf(m_tree, QStringLiteral("dext1"));
    QVERIFY(m_words.size() >= 5);
    // Entries of the learner's own that the strip must leave as they are (not the program folder's
    // settings, which a strip started there has changed).
    m_settings = "[setting]\nkechenmingcheng=1\n[other]\nkept=yes\n";
}

void StripWindowTest::init()
{
    // Every test starts on the demo's first course, with nothing remembered of an earlier strip.
    QFile::remove(m_tree.settingsFile());
    if (!m_settings.isEmpty()) {
        QDir().mkpath(QFileInfo(m_tree.settingsFile()).absolutePath());
        QFile file(m_tree.settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_settings);
    }
    SettingsFile settings(m_tree.settingsFile());
    QVERIFY(settings.write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("dext1")));
    m_player = std::make_unique<FakePlayer>();
    m_effects = std::make_unique<RecordingEffectOutput>();
}

void StripWindowTest::cleanup()
{
    m_window.reset();
    m_player.reset();
    m_effects.reset();
}

StripWindow &StripWindowTest::makeWindow()
{
    m_window = std::make_unique<StripWindow>(m_tree, m_player.get(), m_effects.get());
    return *m_window;
}

void StripWindowTest::choose(const QString &alias)
{
    // As the learner's click does: the menu's action is triggered, the command arrives afterwards.
    const QVector<MenuItem> &items = m_window->menu()->menuItems();
    int id = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].alias == alias)
            id = i;
    }
    QVERIFY2(id >= 0, qPrintable(alias));
    const QList<QAction *> actions = m_window->menu()->hwnd()->actions();
    for (QAction *a : actions) {
        if (a->data().toInt() == id && !a->isSeparator())
            a->trigger();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

int StripWindowTest::opensSince(int callIndex) const
{
    int n = 0;
    for (int i = callIndex; i < m_player->calls.size(); ++i)
        n += m_player->calls[i].startsWith(QLatin1String("open "));
    return n;
}

// The reading line carries the word's accent: drawn within the strip's line, said by its name; the
// style is the settings file's, followed when the trainer's settings change it; a line that says a
// problem carries none.
void StripWindowTest::readingLineCarriesTheAccent()
{
    // The demo's first word, 私, is flat; its second, あなた, falls after the second mora.
    SettingsFile settings(m_tree.settingsFile());
    QVERIFY(writeAccentStyle(settings, AccentStyle::Digits));
    StripWindow &w = makeWindow();
    QCOMPARE(AccentDisplay::instance().style(), AccentStyle::Digits);
    auto *line = w.part<QLabel>("textline(1)");
    QCOMPARE(line->text(), QStringLiteral("[%1]").arg(m_words[0].fy));
    const QString name = accentTypeName(0, int(splitMorae(m_words[0].fy).size()));
    QVERIFY(name.startsWith(QStringLiteral("平板型")));
    QCOMPARE(line->accessibleName(), line->text() + QLatin1Char(' ') + name);
    const QImage digits = line->grab().toImage();
    QVERIFY(writeAccentStyle(settings, AccentStyle::Line));
    QTRY_COMPARE(AccentDisplay::instance().style(), AccentStyle::Line);
    QVERIFY(line->grab().toImage() != digits);

    w.stopReading();
    sendKey(&w, QEvent::KeyPress, Qt::Key_Down, false);
    sendKey(&w, QEvent::KeyRelease, Qt::Key_Down, false);
    QCOMPARE(w.lineText(1), QStringLiteral("[%1]").arg(m_words[1].fy));
    QCOMPARE(line->accessibleName(), line->text() + QStringLiteral(" 中高型 2"));

    // A line that says a problem carries no accent.
    w.readDueWords(); // no reviews: the strip says there is nothing due
    QCOMPARE(line->accessibleName(), QString());
}

void StripWindowTest::startsReadingTheFirstWordOfTheStoredCourse()
{
    StripWindow &w = makeWindow();
    QCOMPARE(w.windowTitle(), QStringLiteral("Pebbledrill"));
    QCOMPARE(w.size(), QSize(400, 100));
    QVERIFY2(w.skinProblem().isEmpty(), qPrintable(w.skinProblem()));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.wordSetId(), QStringLiteral("dext1单词"));
    QCOMPARE(w.wordCount(), m_words.size());

    QCOMPARE(w.lineText(0), m_words[0].jp);
    QCOMPARE(w.lineText(1), QStringLiteral("[%1]").arg(m_words[0].fy));
    QCOMPARE(w.lineText(2), m_words[0].cn);
    QVERIFY(w.loop().gendu());
    QCOMPARE(w.loop().curword(), 1);
    QCOMPARE(m_player->openedPath(), m_tree.recording(m_words[0].sound).value());
    QVERIFY(m_player->isPlaying());
    QVERIFY(w.pollTimer()->isActive());
    QCOMPARE(w.pollTimer()->interval(), 20);

    // The player is set up before the first clip, and the clip is paused between open and seek.
    const QStringList calls = m_player->calls;
    QVERIFY(calls.indexOf(QStringLiteral("autostart 0")) >= 0);
    QVERIFY(calls.indexOf(QStringLiteral("volume 100")) < calls.lastIndexOf(QRegularExpression(QStringLiteral("open .*"))));
    QCOMPARE(calls.mid(calls.size() - 5, 3),
             (QStringList{QStringLiteral("open ") + m_player->openedPath(), QStringLiteral("pause"),
                          QStringLiteral("seek %1").arg(w.loop().clipstart())}));

    // Load sound 61, then starting to read: 63 and 61.
    QCOMPARE(m_effects->played.size(), 3);
    QVERIFY(m_effects->played[0].endsWith(QLatin1String("Clique.wav")));
    QVERIFY(m_effects->played[1].endsWith(QLatin1String("click.wav")));
    QVERIFY(m_effects->played[2].endsWith(QLatin1String("Clique.wav")));
}

void StripWindowTest::nextWordFollowsThePause_data()
{
    QTest::addColumn<int>("raises");
    QTest::addColumn<int>("lowers");
    QTest::addColumn<int>("miao");
    QTest::addColumn<int>("ticks"); // pause ticks of 500 ms from the clip's end to the next word

    QTest::newRow("start value: one second") << 0 << 0 << 1 << 2;
    QTest::newRow("raised sixteen times: 8.5 seconds") << 16 << 0 << 16 << 17;
    QTest::newRow("raised twice") << 2 << 0 << 3 << 4;
    QTest::newRow("lowered below 1 stays 1") << 0 << 3 << 1 << 2;
}

void StripWindowTest::nextWordFollowsThePause()
{
    QFETCH(int, raises);
    QFETCH(int, lowers);
    QFETCH(int, miao);
    QFETCH(int, ticks);
    StripWindow &w = makeWindow();
    for (int i = 0; i < raises; ++i)
        choose(QStringLiteral("zjjgsj"));
    for (int i = 0; i < lowers; ++i)
        choose(QStringLiteral("jsjgsj"));
    QCOMPARE(w.loop().miao(), miao);
    QCOMPARE(w.loop().cishu(), 1);

    m_player->moveToEndMark();
    w.loop().pollTick();
    QVERIFY(!m_player->isPlaying());
    QVERIFY(!w.pollTimer()->isActive());
    QVERIFY(w.pauseTimer()->isActive());
    QCOMPARE(w.pauseTimer()->interval(), 500);

    const int callsAtEnd = int(m_player->calls.size());
    for (int i = 1; i < ticks; ++i)
        w.loop().pauseTick();
    QCOMPARE(opensSince(callsAtEnd), 0);
    QCOMPARE(w.lineText(0), m_words[0].jp);

    w.loop().pauseTick();
    QCOMPARE(w.loop().curword(), 2);
    QCOMPARE(w.lineText(0), m_words[1].jp);
    QCOMPARE(m_player->openedPath(), m_tree.recording(m_words[1].sound).value());
    QVERIFY(m_player->isPlaying());
    QVERIFY(!w.pauseTimer()->isActive());
}

void StripWindowTest::repeatCountReadsEachWordThatOften()
{
    StripWindow &w = makeWindow();
    choose(QStringLiteral("zjldcs"));
    choose(QStringLiteral("zjldcs"));
    QCOMPARE(w.loop().cishu(), 3);
    for (int i = 0; i < 20; ++i)
        choose(QStringLiteral("zjldcs"));
    QCOMPARE(w.loop().cishu(), 16);
    for (int i = 0; i < 13; ++i)
        choose(QStringLiteral("jsldcs"));
    QCOMPARE(w.loop().cishu(), 3);

    // Three readings of word 1, each followed by its pause, then word 2.
    QStringList heard;
    const int start = int(m_player->calls.size()) - 1;
    for (int reading = 0; reading < 4; ++reading) {
        heard << w.lineText(0);
        m_player->moveToEndMark();
        w.loop().pollTick();
        w.loop().pauseTick();
        w.loop().pauseTick();
    }
    QCOMPARE(heard, (QStringList{m_words[0].jp, m_words[0].jp, m_words[0].jp, m_words[1].jp}));
    QCOMPARE(opensSince(start), 4);
}

void StripWindowTest::keysWhileReadingChangeNothing()
{
    StripWindow &w = makeWindow();
    const int calls = int(m_player->calls.size());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        sendKey(&w, QEvent::KeyPress, key, false);
        sendKey(&w, QEvent::KeyRelease, key, false);
    }
    QCOMPARE(w.loop().curword(), 1);
    QCOMPARE(w.selectedRow(), 1);
    QCOMPARE(w.lineText(0), m_words[0].jp);
    QCOMPARE(m_player->calls.size(), calls);
    QVERIFY(w.loop().gendu());
}

void StripWindowTest::keysWhileStoppedReadTheRowSelectedAtRelease_data()
{
    QTest::addColumn<int>("firstRow");   // the row on show when the key goes down
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("moves");      // the press and its automatic repeats
    QTest::addColumn<int>("expectedRow");

    QTest::newRow("down held for three rows") << 1 << int(Qt::Key_Down) << 3 << 4;
    QTest::newRow("up on the first row") << 1 << int(Qt::Key_Up) << 1 << 1;
    QTest::newRow("up from row 3") << 3 << int(Qt::Key_Up) << 1 << 2;
    QTest::newRow("down past the last row") << 1 << int(Qt::Key_Down) << 100 << -1;
}

void StripWindowTest::keysWhileStoppedReadTheRowSelectedAtRelease()
{
    QFETCH(int, firstRow);
    QFETCH(int, key);
    QFETCH(int, moves);
    QFETCH(int, expectedRow);
    if (expectedRow < 0)
        expectedRow = int(m_words.size());
    StripWindow &w = makeWindow();
    choose(QStringLiteral("pause"));
    QVERIFY(!w.loop().gendu());
    QVERIFY(!m_player->isPlaying());
    for (int i = 1; i < firstRow; ++i) {
        sendKey(&w, QEvent::KeyPress, Qt::Key_Down, false);
        sendKey(&w, QEvent::KeyRelease, Qt::Key_Down, false);
    }
    QCOMPARE(w.selectedRow(), firstRow);

    const int calls = int(m_player->calls.size());
    sendKey(&w, QEvent::KeyPress, Qt::Key(key), false);
    for (int i = 1; i < moves; ++i) {
        sendKey(&w, QEvent::KeyRelease, Qt::Key(key), true);
        sendKey(&w, QEvent::KeyPress, Qt::Key(key), true);
    }
    QCOMPARE(opensSince(calls), 0); // nothing is read while the key is held
    sendKey(&w, QEvent::KeyRelease, Qt::Key(key), false);

    QCOMPARE(opensSince(calls), 1);
    QCOMPARE(w.loop().curword(), expectedRow);
    QCOMPARE(w.lineText(0), m_words[expectedRow - 1].jp);
    QCOMPARE(m_player->openedPath(), m_tree.recording(m_words[expectedRow - 1].sound).value());
    QVERIFY(!w.loop().gendu());

    // Read once (cishu 1), then the loop stops on that word.
    m_player->moveToEndMark();
    w.loop().pollTick();
    for (int i = 0; i < 5; ++i)
        w.loop().pauseTick();
    QVERIFY(!w.pauseTimer()->isActive());
    QCOMPARE(w.loop().curword(), expectedRow);
    QCOMPARE(opensSince(calls), 1);
}

void StripWindowTest::lineItemsHideAndShowTheirLine_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<int>("line");
    QTest::newRow("不显示日语") << QStringLiteral("nojp") << 0;
    QTest::newRow("不显示发音") << QStringLiteral("nofy") << 1;
    QTest::newRow("不显示中文") << QStringLiteral("nocn") << 2;
}

void StripWindowTest::lineItemsHideAndShowTheirLine()
{
    QFETCH(QString, alias);
    QFETCH(int, line);
    StripWindow &w = makeWindow();
    w.show();
    QVERIFY(!w.menu()->GetItemIcon(alias).isNull());
    QVERIFY(w.part<QLabel>(QString("textline(%1)").arg(line))->isVisible());
    QCOMPARE(w.menu()->GetItemState(alias), 0);

    choose(alias);
    QVERIFY(!w.part<QLabel>(QString("textline(%1)").arg(line))->isVisible());
    QCOMPARE(w.menu()->GetItemState(alias), 8);
    for (int other = 0; other < 3; ++other) {
        if (other != line)
            QVERIFY(w.part<QLabel>(QString("textline(%1)").arg(other))->isVisible());
    }
    // The line keeps its state across the next word and a reload of the course.
    w.reloadCourse();
    QVERIFY(!w.part<QLabel>(QString("textline(%1)").arg(line))->isVisible());
    QCOMPARE(w.lineText(0), m_words[0].jp);

    choose(alias);
    QVERIFY(w.part<QLabel>(QString("textline(%1)").arg(line))->isVisible());
    QCOMPARE(w.menu()->GetItemState(alias), 0);
}

void StripWindowTest::exitClosesHalfASecondLater()
{
    StripWindow &w = makeWindow();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy closed(&w, &StripWindow::closed);
    m_effects->played.clear();

    choose(QStringLiteral("exit"));
    QVERIFY(w.isVisible());
    QVERIFY(w.exitTimer()->isActive());
    QVERIFY(w.exitTimer()->isSingleShot());
    QCOMPARE(w.exitTimer()->interval(), 500);

    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(closed.count(), 1);
    QVERIFY(w.menu() == nullptr);
    QVERIFY(!m_player->isPlaying());
    QCOMPARE(m_effects->played.size(), 1);
    QVERIFY(m_effects->played[0].endsWith(QLatin1String("Clique.wav")));
}

void StripWindowTest::courseChooserShowsTheNewCourseWithoutReading_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void StripWindowTest::courseChooserShowsTheNewCourseWithoutReading()
{
    QFETCH(bool, confirm);
    const QList<StoredWord> dext2 = wordsOf(m_tree, QStringLiteral("dext2"));
    QVERIFY(!dext2.isEmpty());
    StripWindow &w = makeWindow();
    w.show();
    choose(QStringLiteral("nocn")); // the lines keep their visibility across the change

    choose(QStringLiteral("kcxz"));
    CourseDialog *dialog = w.courseChooser();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Pebbledrill－课程选择"));
    QVERIFY(!w.isEnabled());
    QVERIFY(!w.loop().gendu());
    QVERIFY(!m_player->isPlaying());
    QVERIFY(!w.pollTimer()->isActive());
    QVERIFY(!w.pauseTimer()->isActive());

    // The learner clicks the course dext2 in whichever list holds it.
    QTreeWidgetItem *course = nullptr;
    for (QTreeWidget *list : {dialog->part<QTreeWidget>("List1"), dialog->part<QTreeWidget>("List2")}) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(1) == QLatin1String("dext2"))
                course = list->topLevelItem(i);
        }
    }
    QVERIFY(course);
    QTreeWidget *list = course->treeWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(course).center());
    QCOMPARE(dialog->candidateKey(), QStringLiteral("dext2"));

    const int calls = int(m_player->calls.size());
    confirm ? dialog->confirm() : dialog->cancel();
    QVERIFY(!dialog->isVisible());
    QVERIFY(w.isEnabled());
    const QList<StoredWord> &shown = confirm ? dext2 : m_words;
    QCOMPARE(w.courseKey(), confirm ? QStringLiteral("dext2") : QStringLiteral("dext1"));
    QCOMPARE(w.wordCount(), shown.size());
    QCOMPARE(w.lineText(0), shown[0].jp);
    QVERIFY(!w.part<QLabel>("textline(2)")->isVisible());
    QVERIFY(w.part<QLabel>("textline(0)")->isVisible());

    // Nothing is read until "自动跟读".
    QCOMPARE(opensSince(calls), 0);
    QVERIFY(!w.loop().gendu());
    QVERIFY(!w.pollTimer()->isActive());
    choose(QStringLiteral("play"));
    QCOMPARE(m_player->openedPath(), m_tree.recording(shown[0].sound).value());
    QVERIFY(w.loop().gendu());
}

void StripWindowTest::emptyCourseShowsAClearLine()
{
    SettingsFile settings(m_tree.settingsFile());
    QVERIFY(settings.write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("nosuchcourse")));
    StripWindow &w = makeWindow();
    QCOMPARE(w.wordCount(), 0);
    QCOMPARE(w.lineText(0), QStringLiteral("本课没有单词"));
    QVERIFY(w.lineText(2).contains(QStringLiteral("课程")));
    QVERIFY(!w.loop().gendu());
    QCOMPARE(opensSince(0), 0);

    // Nothing to read: the menu's commands and the keys do nothing.
    choose(QStringLiteral("play"));
    sendKey(&w, QEvent::KeyPress, Qt::Key_Down, false);
    sendKey(&w, QEvent::KeyRelease, Qt::Key_Down, false);
    QCOMPARE(opensSince(0), 0);
    QVERIFY(!w.pollTimer()->isActive());
    QCOMPARE(w.lineText(0), QStringLiteral("本课没有单词"));
}

void StripWindowTest::missingRecordingDoesNotStallTheLoop()
{
    // The demo course keeps all its words in one recording: none of them can play now.
    StripWindow &w = makeWindow();
    m_player->failOpensOf(m_tree.recording(m_words[0].sound).value());
    choose(QStringLiteral("play"));
    QCOMPARE(w.loop().curword(), 1);
    QCOMPARE(w.lineText(0), m_words[0].jp);
    // The word keeps its three lines; the status line below them says why nothing is heard.
    QCOMPARE(w.lineText(2), m_words[0].cn);
    QVERIFY(!w.status().isEmpty());
    QVERIFY(!w.toolTip().isEmpty());

    for (int word = 2; word <= 3; ++word) {
        w.loop().pollTick(); // the failed clip counts as ended
        QVERIFY(w.pauseTimer()->isActive());
        w.loop().pauseTick();
        w.loop().pauseTick();
        QCOMPARE(w.loop().curword(), word);
        QCOMPARE(w.lineText(0), m_words[word - 1].jp);
    }
    QCOMPARE(w.lineText(2), m_words[2].cn);
    QVERIFY(!w.status().isEmpty());

    // Once the recording plays again, the next word comes without the note.
    m_player->failOpensOf(QString());
    w.loop().pollTick();
    w.loop().pauseTick();
    w.loop().pauseTick();
    QCOMPARE(w.loop().curword(), 4);
    QCOMPARE(w.lineText(2), m_words[3].cn);
    QVERIFY(w.status().isEmpty());
    QVERIFY(w.toolTip().isEmpty());
    QVERIFY(m_player->isPlaying());
}

void StripWindowTest::accessWordDatabaseIsImportedOnFirstUse()
{
    // A legacy Access file in place of the word database (one without the lesson tables): it is
    // imported beside itself once, and the strip says plainly that it has no words to read.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(copyTree(m_dir.path() + QStringLiteral("/data"), dir.path() + QStringLiteral("/data")));
    const DataTree tree(dir.path());
    QVERIFY(QDir().mkpath(QFileInfo(tree.wordDatabase()).path()));
    QVERIFY(QFile::copy(QStringLiteral(WF_FIXTURE_DIR "/access/DateTestDatabase.mdb"), tree.wordDatabase()));

    StripWindow w(tree, m_player.get(), m_effects.get());
    QVERIFY(QFileInfo::exists(importedCopyPath(tree.wordDatabase())));
    QCOMPARE(w.wordCount(), 0);
    QVERIFY(!w.lineText(0).isEmpty());
    QVERIFY(!w.toolTip().isEmpty());
    QVERIFY(!w.loop().gendu());
    QCOMPARE(opensSince(0), 0);
}

void StripWindowTest::longTextIsElided()
{
    // A course of one word whose texts are far longer than a line.
    const QString longJp = QString(60, QChar(0x8BCD)); // 词 sixty times
    const QString longCn = QStringLiteral("很长的意思").repeated(12);
    QString error;
    QVERIFY2(execSql(m_tree.wordDatabase(),
                     {QStringLiteral("INSERT INTO study (id, jp, fy, cn, start, \"end\", sound) VALUES (?, ?, ?, ?, ?, ?, ?)")},
                     {{QStringLiteral("long单词"), longJp, QStringLiteral("ながい"), longCn, QStringLiteral("0"), QStringLiteral("1"),
                       m_words[0].sound}},
                     &error),
             qPrintable(error));
    SettingsFile settings(m_tree.settingsFile());
    QVERIFY(settings.write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("long")));

    StripWindow &w = makeWindow();
    QCOMPARE(w.wordCount(), 1);
    QCOMPARE(w.lineText(0), longJp);
    for (int i : {0, 2}) {
        const QLabel *line = w.part<QLabel>(QString("textline(%1)").arg(i));
        QVERIFY(line->text().endsWith(QChar(0x2026)));
        QVERIFY(w.lineText(i).startsWith(line->text().chopped(1))); // whole characters, from the start
        QVERIFY(QFontMetrics(line->font()).horizontalAdvance(line->text()) <= line->width());
    }
    QCOMPARE(w.part<QLabel>("textline(1)")->text(), QStringLiteral("[ながい]"));
}

void StripWindowTest::hugeTextIsCutBeforeLayout()
{
    // Two million characters: the lines keep a bounded, elided part of it; so does the tool tip.
    const QString huge = QStringLiteral("词").repeated(2000000);
    QString error;
    QVERIFY2(execSql(m_tree.wordDatabase(),
                     {QStringLiteral("INSERT INTO study (id, jp, fy, cn, start, \"end\", sound) VALUES (?, ?, ?, ?, ?, ?, ?)")},
                     {{QStringLiteral("huge单词"), huge, huge, huge, QStringLiteral("0"), QStringLiteral("1"), m_words[0].sound}},
                     &error),
             qPrintable(error));
    SettingsFile settings(m_tree.settingsFile());
    QVERIFY(settings.write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("huge")));

    StripWindow &w = makeWindow();
    QCOMPARE(w.wordCount(), 1);
    for (int i = 0; i < 3; ++i) {
        const QString shown = w.part<QLabel>(QString("textline(%1)").arg(i))->text();
        QVERIFY2(shown.size() <= OneLineLimit && shown.endsWith(QChar(0x2026)), qPrintable(QString::number(shown.size())));
    }
    QVERIFY(w.toolTip().size() < 10000);
}

void StripWindowTest::damagedDatabaseSaysSqlitesReason()
{
    // The study table's page is damaged: the course's word ids still read through their index, the
    // words do not. The lines and the status line say so with SQLite's reason and the file, never
    // that the word has no recording.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(copyDemoFolders(dir.path(), {"pic", "data", "setting", "images"}));
    const DataTree tree(dir.path());
    QVERIFY(SettingsFile(tree.settingsFile()).write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("dext1")));
    const int page = rootPage(tree.wordDatabase(), QStringLiteral("study"));
    QVERIFY(page >= 2);
    QVERIFY(overwritePage(tree.wordDatabase(), page));

    m_window = std::make_unique<StripWindow>(tree, m_player.get(), m_effects.get());
    StripWindow &w = *m_window;
    QVERIFY(w.wordCount() > 0);
    QCOMPARE(w.lineText(0), QStringLiteral("无法读取单词库"));
    QVERIFY2(w.lineText(1).contains(QStringLiteral("database disk image is malformed")), qPrintable(w.lineText(1)));
    QVERIFY2(w.lineText(1).contains(QStringLiteral("dc.bmp")), qPrintable(w.lineText(1)));
    choose(QStringLiteral("play"));
    QVERIFY2(w.status().contains(QStringLiteral("malformed")) || w.toolTip().contains(QStringLiteral("malformed")),
             qPrintable(w.status()));
    QVERIFY2(!w.status().contains(QStringLiteral("没有录音")), qPrintable(w.status()));
    QVERIFY(!w.toolTip().contains(QStringLiteral("没有录音")));
    m_window.reset(); // before its tree goes
}

void StripWindowTest::recordingThatIsNotAudioIsSaid()
{
    // The real libmpv plays a recording of random bytes: the status line says it cannot be played
    // and libmpv's reason, instead of staying silent.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(copyDemoFolders(dir.path(), {"pic", "data", "setting", "images"}));
    const DataTree tree(dir.path());
    QVERIFY(SettingsFile(tree.settingsFile()).write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("dext1")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("music")));
    QFile recording(tree.recording(m_words[0].sound).value());
    QVERIFY(recording.open(QIODevice::WriteOnly));
    QByteArray bytes(4 << 20, Qt::Uninitialized);
    QRandomGenerator(13).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QCOMPARE(recording.write(bytes), bytes.size());
    recording.close();

    MpvOptions options;
    options.audioOutput = QStringLiteral("null");
    MpvPlayer player(options);
    {
        StripWindow w(tree, &player, m_effects.get()); // starts reading the first word
        QTRY_VERIFY2_WITH_TIMEOUT(w.status().startsWith(QStringLiteral("录音无法播放：")), qPrintable(w.status()), 20000);
        QVERIFY2(w.toolTip().contains(QFileInfo(recording.fileName()).fileName()), qPrintable(w.toolTip()));
    }
}

void StripWindowTest::menuOpensOnTheTextOnly()
{
    StripWindow &w = makeWindow();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int opened = 0;
    auto closeOpenMenu = [&] {
        if (QMenu *m = w.menu()->hwnd(); m && m->isVisible()) {
            ++opened;
            m->close();
        }
    };
    // A right press on the text area opens the menu; on the margins it does not.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, closeOpenMenu);
    closer.start(10);
    QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(200, 50));
    QCOMPARE(opened, 1);
    QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(3, 95));
    QTest::qWait(50);
    QCOMPARE(opened, 1);
    // While the strip is disabled (the course chooser is open) nothing opens.
    w.setEnabled(false);
    QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(200, 50));
    QTest::qWait(50);
    QCOMPARE(opened, 1);
}

void StripWindowTest::menuFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("choose"); // Enter on 不显示日语, else Esc
    QTest::newRow("menu key, enter") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true << true;
    QTest::newRow("shift+f10, enter") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true << true;
    QTest::newRow("menu key, esc") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true << false;
    QTest::newRow("f10 alone") << int(Qt::Key_F10) << int(Qt::NoModifier) << false << false;
}

void StripWindowTest::menuFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    QFETCH(bool, choose);
    StripWindow &w = makeWindow();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QLabel *japanese = w.part<QLabel>(QStringLiteral("textline(0)"));
    QVERIFY(japanese->isVisible());
    StripWindowTest::choose(QStringLiteral("zjldcs"));
    StripWindowTest::choose(QStringLiteral("zjldcs"));
    StripWindowTest::choose(QStringLiteral("zjjgsj"));

    // The open menu shows the current repeat and pause values beside the items that change them.
    QStringList hints;
    // In the open menu the arrows move to 不显示日语, then Enter chooses it or Esc closes the menu.
    bool opened = false;
    QString active;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        QMenu *m = w.menu()->hwnd();
        if (!m || !m->isVisible())
            return;
        driver.stop();
        opened = true;
        for (const MenuItem &item : w.menu()->menuItems())
            if (!item.hint.isEmpty())
                hints << item.alias + QLatin1Char('=') + item.hint;
        for (int i = 0; i < 20 && !(m->activeAction() && m->activeAction()->text().contains(QStringLiteral("不显示日语"))); ++i)
            QTest::keyClick(m, Qt::Key_Down);
        active = m->activeAction() ? m->activeAction()->text() : QString();
        QTest::keyClick(m, choose ? Qt::Key_Return : Qt::Key_Escape);
    });
    driver.start(10);
    QTest::keyClick(&w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::qWait(opens ? 0 : 50);
    QCOMPARE(opened, opens);
    if (!opens)
        return;
    QVERIFY2(active.contains(QStringLiteral("不显示日语")), qPrintable(active));
    QCOMPARE(hints, (QStringList{"zjldcs=3 次", "jsldcs=3 次", "zjjgsj=2 秒", "jsjgsj=2 秒"}));
    QVERIFY(!w.menu()->hwnd()->isVisible());
    if (choose)
        QTRY_VERIFY(!japanese->isVisible());
    QTest::qWait(20);
    QCOMPARE(japanese->isVisible(), !choose);
    QCOMPARE(w.menu()->GetItemState(QStringLiteral("nojp")), choose ? 8 : 0);
}

void StripWindowTest::leftButtonDragsOnTheMarginsOnly_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("hideJapanese");
    QTest::addColumn<bool>("drags");
    QTest::newRow("left margin") << QPoint(3, 50) << false << true;
    QTest::newRow("bottom margin") << QPoint(200, 92) << false << true;
    QTest::newRow("text area") << QPoint(200, 50) << false << false;
    QTest::newRow("top of the Japanese line") << QPoint(200, 12) << false << false;
    QTest::newRow("where the hidden Japanese line was") << QPoint(200, 12) << true << true;
}

void StripWindowTest::leftButtonDragsOnTheMarginsOnly()
{
    QFETCH(QPoint, press);
    QFETCH(bool, hideJapanese);
    QFETCH(bool, drags);
    StripWindow &w = makeWindow();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (hideJapanese)
        choose(QStringLiteral("nojp"));
    const QPoint before = w.pos();
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(&w, press + QPoint(30, 20));
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 20));
    QCOMPARE(w.pos(), drags ? before + QPoint(30, 20) : before);
}

void StripWindowTest::playStartsOverAndAStoppedPauseKeepsItsCount()
{
    StripWindow &w = makeWindow();
    for (int word = 1; word <= 2; ++word) { // on to word 3
        m_player->moveToEndMark();
        w.loop().pollTick();
        w.loop().pauseTick();
        w.loop().pauseTick();
    }
    QCOMPARE(w.loop().curword(), 3);
    m_player->moveToEndMark();
    w.loop().pollTick();
    w.loop().pauseTick(); // one tick of the pause after word 3, then the learner stops
    choose(QStringLiteral("pause"));
    QVERIFY(!w.pauseTimer()->isActive());
    QCOMPARE(w.lineText(0), m_words[2].jp);

    choose(QStringLiteral("play"));
    QCOMPARE(w.loop().curword(), 1);
    QCOMPARE(w.lineText(0), m_words[0].jp);
    QCOMPARE(m_player->openedPath(), m_tree.recording(m_words[0].sound).value());
    // The broken-off pause kept its tick: this pause ends one tick early.
    m_player->moveToEndMark();
    w.loop().pollTick();
    w.loop().pauseTick();
    QCOMPARE(w.loop().curword(), 2);
}

void StripWindowTest::closingTheStripClosesTheChooser()
{
    StripWindow &w = makeWindow();
    w.show();
    QSignalSpy closed(&w, &StripWindow::closed);
    choose(QStringLiteral("kcxz"));
    QVERIFY(w.courseChooser()->isVisible());
    QVERIFY(w.close());
    QVERIFY(!w.courseChooser()->isVisible());
    QVERIFY(w.menu() == nullptr);
    QCOMPARE(closed.count(), 1);
}

// Another program (the trainer) stores a course as it does: a new file renamed over the old one.
// While reading, the strip shows the new course from its next word on; stopped, at once. A second
// change is followed as well (the watcher keeps the file after the rename).
void StripWindowTest::followsACourseStoredByAnotherProgram_data()
{
    QTest::addColumn<bool>("reading");
    QTest::newRow("reading") << true;
    QTest::newRow("stopped") << false;
}

void StripWindowTest::followsACourseStoredByAnotherProgram()
{
    QFETCH(bool, reading);
    StripWindow &w = makeWindow();
    if (!reading)
        w.stopReading();
    const QList<StoredWord> second = wordsOf(m_tree, QStringLiteral("dext2"));
    QVERIFY(!second.isEmpty());

    auto storeElsewhere = [&](const QString &key, const QString &name) {
        const QString path = m_tree.settingsFile();
        const QString script = QStringLiteral("printf '[study]\\r\\nkecheng=%1\\r\\n[setting]\\r\\nkechenmingcheng=%2\\r\\n' > \"$1.new\" && mv \"$1.new\" \"$1\"")
                                   .arg(key, name);
        QCOMPARE(QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path}), 0);
    };
    auto nextWord = [&] {
        m_player->moveToEndMark();
        w.loop().pollTick();
        for (int i = 0; i <= w.loop().miao(); ++i)
            w.loop().pauseTick();
    };

    storeElsewhere(QStringLiteral("dext2"), QStringLiteral("2"));
    if (reading) {
        QTest::qWait(300);
        QCOMPARE(w.courseKey(), QStringLiteral("dext1")); // the word being read stays
        QCOMPARE(w.lineText(0), m_words[0].jp);
        nextWord();
    }
    QTRY_COMPARE(w.courseKey(), QStringLiteral("dext2"));
    QCOMPARE(w.courseName(), QStringLiteral("2"));
    QCOMPARE(w.lineText(0), second[0].jp);
    QCOMPARE(w.loop().gendu(), reading);
    if (reading)
        QCOMPARE(m_player->openedPath(), m_tree.recording(second[0].sound).value());

    storeElsewhere(QStringLiteral("dext1"), QStringLiteral("1"));
    if (reading) {
        QTest::qWait(300);
        nextWord();
    }
    QTRY_COMPARE(w.courseKey(), QStringLiteral("dext1"));
    QCOMPARE(w.lineText(0), m_words[0].jp);
}

// The strip comes back where the learner closed it, with the repeat and pause it had; the other
// entries of the settings file stay. A place off every screen gives way to the screen's centre; one
// partly off the screen is moved wholly onto it.
void StripWindowTest::placeAndSettersAreRemembered_data()
{
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QPoint>("shown"); // where a kept place shows the strip
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("on the screen") << QPoint(10, 20) << true << QPoint(10, 20);
    QTest::newRow("off every screen") << QPoint(-5000, 9000) << false << QPoint();
    QTest::newRow("mostly off the screen") << QPoint(-390, 30) << false << QPoint();
    QTest::newRow("partly off the left edge") << QPoint(screen.left() - 113, 30) << true << QPoint(screen.left(), 30);
    QTest::newRow("partly off the bottom right") << screen.bottomRight() - QPoint(300, 40) << true
                                                 << screen.bottomRight() - QPoint(399, 99);
}

void StripWindowTest::placeAndSettersAreRemembered()
{
    QFETCH(QPoint, place);
    QFETCH(bool, kept);
    QFETCH(QPoint, shown);
    {
        StripWindow &w = makeWindow();
        w.show();
        w.move(place);
        for (int i = 0; i < 2; ++i)
            choose(QStringLiteral("zjldcs"));
        choose(QStringLiteral("zjjgsj"));
        QCOMPARE(w.loop().cishu(), 3);
        QCOMPARE(w.loop().miao(), 2);
        w.close();
        m_window.reset();
    }
    const QByteArray stored = [&] {
        QFile file(m_tree.settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(stored.contains("[pebbledrill]"));
    QVERIFY(stored.contains("kecheng=dext1"));
    for (const QByteArray &line : m_settings.split('\n'))
        QVERIFY2(stored.contains(line), line.constData());

    m_player = std::make_unique<FakePlayer>();
    StripWindow &again = makeWindow();
    QCOMPARE(again.loop().cishu(), 3);
    QCOMPARE(again.loop().miao(), 2);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (kept)
        QCOMPARE(again.pos(), shown);
    else
        QVERIFY((again.geometry().center() - screen.center()).manhattanLength() <= 2);
}

namespace {

// The end mark of a word's clip in its course's set.
double dueClipEnd(const DataTree &tree, const QString &course, const QString &jp)
{
    return queryValue(tree.wordDatabase(), QStringLiteral("SELECT \"end\" FROM study WHERE id = ? AND jp = ?"),
                      {course + QStringLiteral("单词"), jp})
        .toDouble();
}

} // namespace

// 复习到期 reads the words due in three courses, the lapse of long ago first, then the older
// recall, each from its own course's recording with its own marks; it stops at the end of the
// list, and 自动跟读 returns to the course.
void StripWindowTest::dueWordsAreReadMostForgottenFirst()
{
    const QString history = m_tree.historyDatabase();
    const auto removeHistory = qScopeGuard([history] {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(history + suffix);
    });
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(writeReviews(history, {{"dext1", "私", now - 30 * 86400, 3}, {"dext2", "これ", now - 40 * 86400, 1},
                                   {"dext3", "ここ", now - 20 * 86400, 3}, {"dext1", "あなた", now, 3}}));
    StripWindow &w = makeWindow();
    choose(QStringLiteral("due"));
    QVERIFY(w.readingDueWords());
    QCOMPARE(w.wordCount(), 3);
    QVERIFY(w.loop().gendu());
    const QList<std::pair<QString, QString>> due{{"dext2", "これ"}, {"dext1", "私"}, {"dext3", "ここ"}};
    for (int i = 0; i < due.size(); ++i) {
        QCOMPARE(w.loop().curword(), i + 1);
        QCOMPARE(w.lineText(0), due[i].second);
        QCOMPARE(m_player->openedPath(), m_tree.recording(due[i].first).value());
        QCOMPARE(m_player->endMark(), dueClipEnd(m_tree, due[i].first, due[i].second));
        m_player->moveToEndMark();
        w.loop().pollTick();
        w.loop().pauseTick();
        w.loop().pauseTick();
    }
    QCOMPARE(w.loop().curword(), 3); // the list ended, and the strip says so
    QCOMPARE(w.lineText(0), QStringLiteral("ここ"));
    QCOMPARE(w.status(), QStringLiteral("今天到期的单词已全部读完。右击选择“自动跟读”回到课程。"));

    choose(QStringLiteral("play"));
    QVERIFY(!w.readingDueWords());
    QCOMPARE(w.wordSetId(), QStringLiteral("dext1单词"));
    QCOMPARE(w.lineText(0), m_words[0].jp);
    QVERIFY(w.loop().gendu());
}

// With nothing due, the strip says so and reads nothing; choosing a course returns to it.
void StripWindowTest::noDueWordsIsSaid()
{
    StripWindow &w = makeWindow();
    choose(QStringLiteral("due"));
    QCOMPARE(w.lineText(0), QStringLiteral("今天没有到期的单词"));
    QVERIFY(!w.loop().gendu());
    QCOMPARE(w.wordCount(), 0);
    const int calls = int(m_player->calls.size());
    w.loop().pauseTick();
    QCOMPARE(opensSince(calls), 0);
    w.openCourseChooser();
    QVERIFY(w.courseChooser()->isVisible());
    w.courseChooser()->hide();
    w.reloadCourse();
    QVERIFY(!w.readingDueWords());
    QCOMPARE(w.lineText(0), m_words[0].jp);
}


QTEST_MAIN(StripWindowTest)
#include "tst_stripwindow.moc"
