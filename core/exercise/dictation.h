#pragma once
#include <QString>
#include <functional>

#include "core/exercise/exerciserun.h"

namespace wf {

class LessonDb;

// What the dictation panel `tingxiepic` shows besides the bound fields of the current word.
struct DictationView
{
    bool startEnabled = false;   // lstartbtn
    bool submitEnabled = false;  // ljiaojuanbtn
    bool inputEnabled = false;   // shurutext
    bool nextEnabled = false;    // tingnextbtn: enabled when automatic advance is off
    bool soundEnabled = true;    // lsoundbtn, by duyincheck
    bool meaningVisible = true;  // cnlabel, by cncheck
    bool readingVisible = true;  // duyinlabel, by lxfycheck
    bool markVisible = false;    // duicuomag
    bool markRight = false;
    bool answerVisible = false;  // jplabel
    bool shuffleBoxVisible = true; // luancheck2
    int listNo = 0;              // llistlabel
    int count = 0;               // lcountlabel
    QString note;                // why the word set cannot be used
};

// The dictation (mode 7): the words of the current course (table study on the word data source
// `Data1`) are played one at a time; the typed text is compared exactly with the word's `daan`.
class Dictation : public ExerciseRun
{
    Q_OBJECT
public:
    Dictation(ExerciseShared &shared, LessonDb *words, std::function<QString()> courseKey,
              QObject *parent = nullptr);

    const DictationView &view() const { return m_view; }
    QString tingxieid() const { return m_tingxieid; }

    void load();                          // mode 7: the word set of the course
    void start();                         // lstartbtn
    void textChanged();                   // every change of shurutext
    void confirm(const QString &typed);   // Enter in shurutext
    void tickTxtime();
    void luanxuan2();                     // advance to the next word
    void next();                          // tingnextbtn
    void submit();                        // ljiaojuanbtn
    void langdu();                        // the current word's clip (also lsoundbtn)

    void setShowAnswer(bool ticked);      // tingxiecheck1
    void setAutoNext(bool ticked);        // tingxiecheck2
    void setPlayButton(bool ticked);      // duyincheck
    void setMeaningShown(bool ticked);    // cncheck
    void setReadingShown(bool ticked);    // lxfycheck

signals:
    void clearInput(); // empty shurutext
    void focusInput(); // give shurutext the focus (a refusal is ignored)

private:
    void showListNo(int no) override { m_view.listNo = no; }

    DictationView m_view;
    QString m_tingxieid;
};

} // namespace wf
