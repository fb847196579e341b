#pragma once
#include <QString>
#include <functional>

#include "core/exercise/exerciserun.h"
#include "core/exercise/runview.h"

namespace wf {

class LessonDb;

// The form in which a dictation answer is compared: compatibility forms folded (NFKC: full-width
// letters and digits, half-width katakana, ideographic spaces), surrounding blanks dropped, and
// katakana written as hiragana.
QString dictationForm(const QString &text);
// Whether `typed` answers a word written `expected` (its `daan`) whose kana reading is `reading`
// (its `fy`): equal to the written form in the form above, or, only while the reading is not
// shown (`readingShown` false), to the reading; an empty reading matches nothing. With the
// reading on screen, typing it would be copying: the written form is asked for.
bool dictationAnswerRight(const QString &typed, const QString &expected, const QString &reading, bool readingShown);
// Whether an Enter in the input line gives an answer: not when nothing but blanks was typed.
bool dictationAnswerGiven(const QString &typed);

// The dictation (mode 7): the words of the current course (table study on the word data source
// `Data1`) are played one at a time; the typed text is compared with the word's `daan` and its
// reading `fy` (dictationAnswerRight) and stored as typed.
class Dictation : public ExerciseRun
{
    Q_OBJECT
public:
    Dictation(ExerciseShared &shared, LessonDb *words, std::function<QString()> courseKey,
              QObject *parent = nullptr);

    const DictationView &view() const { return m_view; }
    const RunView &runView() const override { return m_view; }
    ExerciseKind kind() const override { return ExerciseKind::Dictation; }
    ScoredSet scoredSet() const override;
    void advanceTick() override { tickTxtime(); }
    QString tingxieid() const { return m_tingxieid; }

    void load();                          // mode 7: the word set of the course
    void review(const RunRows &rows, const QString &setId); // words of several sets (a review), named `setId`
    void start();                         // lstartbtn
    void textChanged();                   // every change of shurutext
    void confirm(const QString &typed);   // Enter in shurutext (nothing typed: nothing happens)
    void tickTxtime();
    void nextWord();                      // `luanxuan2`: advance to the next word
    void next();                          // tingnextbtn
    void playWord();                      // `langdu`: the current word's clip (also lsoundbtn)

    void setPlayButton(bool ticked);      // duyincheck
    void setMeaningShown(bool ticked);    // cncheck
    void setReadingShown(bool ticked);    // lxfycheck

signals:
    void clearInput(); // empty shurutext
    void restoreInput(const QString &text); // shurutext shows this again (an answer taken back)
    void focusInput(); // give shurutext the focus (a refusal is ignored)

private:
    RunView &mutableRunView() override { return m_view; }
    QString currentWord() const override;
    void handIn() override; // ljiaojuanbtn
    void reopen(const QString &typed) override;
    void prepareLoad();
    void loaded(bool ok, const QString &why, const QString &empty);

    DictationView m_view;
    QString m_tingxieid;
};

} // namespace wf
