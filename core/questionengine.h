#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "core/effects.h"
#include "core/clippoll.h"
#include "core/datatree.h"

namespace wf {

class Effects;
class LessonDb;
class Player;

// The order of a run (`luanxun`): orderlist[k - 1] for k = 1 to itemtotal is a permutation of 1 to
// itemtotal, drawn by swapping each position i with a position j = floor(r * itemtotal) + 1, r uniform
// in [0, 1). The draws come from one generator for the whole process that is never seeded from
// anything changing: the first order drawn after a start is the same at every start.
QList<int> drawOrder(int itemtotal);

// The exercise timers. Periods: `lxtime` 500 ms (practice and game advance), `txtime` 1000 ms
// (dictation advance), `playtime` 20 ms (end poll of an exercise clip).
enum class ExerciseTimer { Lxtime, Txtime, Playtime };
int timerPeriodMs(ExerciseTimer timer);

// Run state that the practice, the game and the dictation share: the question list `list1`, the
// order, the question number, the counters, the current key, the clip marks and the clip poll
// `playtime`. The window's timers call the tick functions; timerSwitched() says when to start or stop
// a timer.
class ExerciseShared : public QObject
{
    Q_OBJECT
public:
    ExerciseShared(DataTree tree, Player *player, Effects *effects, QObject *parent = nullptr);

    int lianxikind = 0;    // which exercise the results score: 1 practice and game, 2 dictation
    QStringList list1;     // idd of every record of the loaded set, in query order
    QList<int> orderlist;  // orderlist[k - 1]: the record number asked as question k when shuffled
    int itemtotal = 0;     // number of records of the loaded set
    int curno = 0;         // 1-based number of the current question of the run
    QString curidd;        // idd of the current question's record
    int rightcount = 0;
    int wrongcount = 0;
    int clipstart = 0;     // marks of the last exercise clip, whole seconds
    int clipend = 0;

    const DataTree &tree() const { return m_tree; }

    void luanxun() { orderlist = drawOrder(itemtotal); }
    // Loads a set on `db`: the set query, itemtotal from the record count, a new order (`luanxun`),
    // list1 (`list1add`), curno = 1, the cursor on the first record. False with a message in *why
    // when the set cannot be read (itemtotal is then 0).
    bool loadSet(LessonDb &db, const QString &table, const QString &setId, QString *why);
    // list1add / list2add: list1 from the first record of `db` to the end; curno = 1.
    void fillList(LessonDb &db);
    // Selects question k: record number orderlist[k - 1] when `shuffle`, else k; curidd becomes its
    // idd and `db` is placed on that record. False (and a problem) when it cannot be found.
    bool selectQuestion(LessonDb &db, int k, bool shuffle);
    // Places `db` on the record of curidd (it may have moved since the question was selected).
    bool locateCurrent(LessonDb &db);
    // Writes the learner's answer and verdict into the current question's record, in one row
    // update. A failure is reported through problemFound(); the run goes on.
    bool storeAnswer(LessonDb &db, const QString &nin, const QString &shuru);

    // tingdu / langdu: plays the clip of a record (marks as stored text) once, with `playtime` on.
    void playClip(const QString &sound, const QString &start, const QString &end);
    void tickPlaytime();

    void effect(Effect effect);
    void setTimer(ExerciseTimer timer, bool on);
    bool timerOn(ExerciseTimer timer) const { return m_timerOn[int(timer)]; }
    void stopTimers();
    void problem(const QString &message) { emit problemFound(message); }

signals:
    void timerSwitched(wf::ExerciseTimer timer, bool on);
    void problemFound(const QString &message);

private:
    DataTree m_tree;
    Player *m_player;
    Effects *m_effects;
    ClipPoll m_playtime;
    std::array<bool, 3> m_timerOn{};
};

// What the practice panel `ceshipic` and the game panel `gamepic` show besides the bound fields of
// the current record.
struct PracticeView
{
    bool optionsEnabled = false; // the four options and the four targets
    bool startEnabled = false;   // startbtn and gamestartbtn
    bool submitEnabled = false;  // jiaojuanbtn and gameendbtn
    bool nextEnabled = false;    // nextbtn: exactly when automatic advance is off
    bool soundEnabled = false;   // soundbtn
    bool gameSoundEnabled = false; // gmsoundbtn
    bool markVisible = false;    // duicuomag1
    bool markRight = false;      // which picture it shows
    bool answerVisible = false;  // zhengdalabel
    bool shuffleBoxVisible = true; // luancheck, hidden during a run
    bool targetsVisible = true;  // the game's four targets
    std::array<bool, 4> overlayVisible{}; // gmxianshi(0..3)
    std::array<QString, 4> overlayText;
    int listNo = 0;     // lxlistlabel
    int gameListNo = 0; // gmlistlabel
    int count = 0;      // lxcountlabel and gmcountlabel
    QString note;       // why the loaded set cannot be practised (empty set, unreadable database)
};

// The multiple-choice engine of the practice (modes 4 to 6) and of the game (mode 8): one question
// set of table lianxi on the practice data source `Data2`, answered one question at a time.
class QuestionEngine : public QObject
{
    Q_OBJECT
public:
    QuestionEngine(ExerciseShared &shared, LessonDb *practice, std::function<QString()> courseKey,
                   QObject *parent = nullptr);

    static QString directionWord(int direction); // "中选日", "日选中", "音选中"
    static QString directionTitle(int direction); // "看词义选单词", "看单词选词义", "听读音选单词"
    static QString optionField(int i) { return QString(QChar(u'a' + i)); } // a, b, c, d
    static QStringList gameTypes();

    const PracticeView &view() const { return m_view; }
    int direction() const { return m_direction; }
    QString lianxiid() const { return m_lianxiid; }
    bool luanflag() const { return m_luanflag; }
    bool autonext() const { return m_autonext; }
    bool showanswer() const { return m_showanswer; }

    void setDirection(int direction);
    void xuanze();           // loads the set of the current direction
    void start();            // startbtn, gamestartbtn
    void answer(int i);      // click of xuantext(i)
    void shoot(int i);       // click of gmxuantext(i)
    void next();             // nextbtn
    void luanxuan();         // advance to the next question
    void submit();           // jiaojuanbtn, gameendbtn
    void tingdu();           // the current question's clip (soundbtn, gmsoundbtn)
    void tickLxtime();

    void setShowAnswer(bool ticked); // xuanzecheck1
    void setAutoNext(bool ticked);   // xuanzecheck2
    void setShuffle(bool ticked);    // luancheck and gmlxcheck
    void enableSoundButtons(bool sound, bool gameSound);
    // A choice in gamecom: sets the direction and loads its set; false for a text that is no type.
    bool chooseGameType(const QString &text);
    // After the results of this exercise were closed.
    void resultsClosed();

signals:
    void changed();
    void submitted();

private:
    void mark(int i, bool game);
    void sayUnanswerableQuestions();

    ExerciseShared &m_shared;
    LessonDb *m_db;
    std::function<QString()> m_courseKey;
    PracticeView m_view;
    int m_direction = 0;
    QString m_lianxiid;
    bool m_luanflag = false;
    bool m_autonext = true;
    bool m_showanswer = true;
    int m_lxtick = 0;
};

} // namespace wf
