#pragma once
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

#include "core/base/datatree.h"
#include "core/base/worker.h"
#include "core/maker/pcm.h"
#include "maker/draftdocument.h"
#include "maker/makerloader.h"
#include "ui/skin/skinwindow.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTableView;

namespace wf {

class ButtonEx;
class DraftTableModel;
class NoteLine;
class Player;
class WaveformView;
class cMenu;

// The course maker (制作课程): a recording as a waveform with the clip of every row marked on it,
// the rows as a table (Japanese, reading, meaning, start, end), the course's name, key and list,
// and the buttons that open a recording, a word list or file with times, or an existing course,
// find the words again, play, split, merge, insert and delete rows, undo, redo, save and close.
// Every change is one undo step. Loading and saving run on worker threads; loading shows its
// progress and can be cancelled. Clips play on the player lent by the opener.
class MakerWindow : public SkinWindow
{
    Q_OBJECT
public:
    MakerWindow(const DataTree &tree, Player &player, QWidget *parent = nullptr);
    ~MakerWindow() override;

    // Shows the window above `owner`, which owns it under the window manager.
    void showFor(QWidget *owner);

    // Loads a recording and/or a file of words on the worker thread.
    void openFiles(const QString &recording, const QString &words);
    // Opens an existing course of the tree for correcting; false with the reason in the note.
    bool openCourse(const QString &key);
    // A draft with its decoded recording, as loaded (no undo steps, nothing unsaved).
    void openDraft(const CourseDraft &draft, const Pcm &pcm);

    void findAgain();
    void playRow(int row);
    void splitRow();
    void mergeRow();
    void insertRow();
    void deleteRow();
    void save();      // on a worker thread; savedCourse() or the note tell how it went
    bool busy() const; // loading or saving

    DraftDocument &document() { return m_doc; }
    WaveformView *waveform() const { return m_wave; }
    QTableView *table() const { return m_table; }
    MakerLoader &loader() { return m_loader; }
    int selectedRow() const;
    void selectRow(int row);
    QString note() const;

signals:
    void courseSaved(const QString &key, const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void buildFields();
    void buildWaveAndTable();
    void buildButtons();
    bool handleKey(QKeyEvent *event, bool inTable);
    void chooseRecording();
    void chooseWords();
    void chooseCourse();
    void startLoad(const CourseRequest &request);
    void loadFinished(const CourseResult &result);
    void wordsFound(const CourseResult &result);
    void saveEnded(const CourseDraft &draft, int savedIndex, bool ok, const QString &notice, const QString &error);
    void showAccents(); // the accent column, the reading drawn with its accent
    void proposeAccent(int row); // for a reading the learner typed, in the background
    void say(const QString &text, bool failed = false);
    void sayWelcome();
    void showFields();
    void takeFields();     // the fields as typed become the draft's (one undo step)
    void updateButtons();
    // Unsaved changes: save, drop or stay; true when the draft may go. Saving first closes the
    // window afterwards when `closing`.
    bool askToLeave(bool closing);
    void setBusy(bool busy);

    DataTree m_tree;
    Player &m_player;
    DraftDocument m_doc;
    DraftTableModel *m_model;
    MakerLoader m_loader;
    Worker m_saver;
    std::shared_ptr<const Pcm> m_pcm; // the recording decoded, as the loader gave it
    int m_findingFrom = -1; // the undo step the running search for the words started from
    bool m_cancelAsked = false; // 取消 was pressed: what the running load or search gives is dropped
    QString m_recordingFile; // chosen by the learner, for the next load
    QString m_wordsFile;
    std::unique_ptr<QTemporaryDir> m_synthFolder; // synthesized recordings of this window
    bool m_keyTyped = false;  // the learner typed the key: the name no longer proposes one
    bool m_loadingCourse = false; // the running load is of a course of the tree
    bool m_closeAfterSave = false;
    QPointer<QWidget> m_opener;
    // The courses of the tree to open; kept until its choice has come (after the menu closed).
    std::unique_ptr<cMenu> m_courseMenu;

    WaveformView *m_wave;
    QTableView *m_table;
    QLineEdit *m_name;
    QLineEdit *m_key;
    QRadioButton *m_list1;
    QRadioButton *m_list2;
    NoteLine *m_note;
    QProgressBar *m_progress;
    QHash<QString, ButtonEx *> m_buttons;
};

} // namespace wf
