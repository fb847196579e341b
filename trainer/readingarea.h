#pragma once
#include <QObject>
#include <QString>
#include <array>

#include "core/base/datatree.h"
#include "core/db/wordset.h"
#include "core/exercise/readingloop.h"

class QFrame;
class QLabel;
class QLineEdit;
class QTreeView;

namespace wf {

class AccentLabel;
class Effects;
class Player;
class SkinnedWidget;
class WordListModel;
class XpCheckBox;

// The reading part of the trainer's main window: the word list `ListView1` in its panel, the
// three-line strip `fayinframe` with the current word, the repeat and pause setters, the check
// boxes that show or hide the strip's lines, and the reading loop that reads the list aloud on its
// two timers. Its controls are children of the host window, at the places of the host's skin.
class ReadingArea : public QObject, private ReadingList
{
    Q_OBJECT
public:
    // A child of `host`; the loop reads with `player` the recordings of `tree`.
    ReadingArea(SkinnedWidget &host, Player &player, const DataTree &tree, Effects *effects);

    // Shows a new list of words with its first row current; an empty list leaves the strip's
    // first texts. Returns the number of rows.
    int setWords(WordPages words);
    // Shows every text column again, or blanks one (WordListModel::Column) in every row.
    void blankColumn(int column);
    void focusList() override;
    // The keyboard of the window: reads the selected row again, as a click on it does; moves the
    // selection `step` rows (staying at the first or last row) without reading, and puts the
    // focus on the list.
    void replaySelected();
    // The area's controls in the order Tab goes through them: the list, the check boxes, the setters.
    QList<QWidget *> tabChain() const;
    void stepSelection(int step);

    const WordListModel &words() const { return *m_model; } // the rows of ListView1, with the untouched texts (`list2`)
    QString stripText(int line) const;                      // fayintext(0..2), before eliding
    bool stripLineShown(int line) const;
    ReadingLoop &loop() { return *m_loop; }
    // The setters' numbers (plays of each word, pause), in the loop and in their boxes.
    void setSetters(int cishu, int miao);
    // The selected row, 0-based; -1 without one.
    int currentRow() const;
    // Shows `panel` in the list's panel under a shortened list (shadowing's), or hides it and gives
    // the list its whole height again.
    void showUnderList(QWidget *panel, bool shown);
    QTimer *pollTimer() const { return m_timers->pollTimer(); }   // `wmptime`
    QTimer *pauseTimer() const { return m_timers->pauseTimer(); } // `jishitime`

signals:
    // Something the learner should read in the tip line: a clip or a page of words that cannot be read.
    void problem(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ReadingList: the word list as the reading loop sees it.
    int rowCount() const override;
    Row row(int row) const override;
    void showRow(int row) override; // select, scroll into view, show on the strip

    void buildList();
    void buildChecks();
    void buildSetters();
    void buildStrip();
    void showSelectedWord(); // `xiantext`: the selected row on the strip
    void setStripText(int line, const QString &text, int row = -1); // row: the list row it shows
    void applySetter(bool repeat, ReadingLoop::Step step);
    void setterTyped(bool repeat);
    void setterLeft(bool repeat);
    void toggleStripLine(int line);

    SkinnedWidget &m_host;
    ReadingLoop *m_loop;
    ReadingTimers *m_timers; // owned by m_loop


    QFrame *m_listPanel = nullptr; // Picture2
    QTreeView *m_list = nullptr;   // ListView1
    WordListModel *m_model = nullptr;
    std::array<QLabel *, 3> m_strip{};      // fayintext(0..2)
    AccentLabel *m_stripAccent = nullptr;   // the reading's accent on fayintext1
    std::array<QString, 3> m_stripTexts;    // their texts, whole
    std::array<XpCheckBox *, 3> m_checks{}; // governing fayintext 0, 1, 2: richeck, fycheck, hancheck
    QLineEdit *m_cishuText = nullptr;
    QLineEdit *m_miaoText = nullptr;
};

} // namespace wf
