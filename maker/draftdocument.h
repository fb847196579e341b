#pragma once
#include <QObject>
#include <QUndoStack>
#include <vector>

#include "core/maker/coursedraft.h"

namespace wf {

// The course draft the maker window edits. Every change the learner makes is one step of its undo
// stack; the edits refused by the rules (core/maker/draftedits) change nothing and make no step.
// The stack's clean state is the draft as last opened or saved.
class DraftDocument : public QObject
{
    Q_OBJECT
public:
    enum Column { Japanese, Reading, Accent, Meaning, Start, End, ColumnCount };
    // The course's own fields: name, key and list.
    struct Fields
    {
        QString name, key, list;
        bool operator==(const Fields &) const = default;
    };

    explicit DraftDocument(QObject *parent = nullptr);

    const CourseDraft &draft() const { return m_draft; }
    const std::vector<DraftRow> &rows() const { return m_draft.rows; }
    int rowCount() const { return int(m_draft.rows.size()); }
    Fields fields() const { return {m_draft.name, m_draft.key, m_draft.list}; }
    double duration() const { return m_duration; } // of the recording; 0 while unknown
    QUndoStack &undoStack() { return m_undo; }
    bool modified() const { return !m_undo.isClean(); }

    // A new draft: no undo steps, clean.
    void reset(const CourseDraft &draft, double duration);
    void setDuration(double seconds) { m_duration = seconds; }
    // The course is in the tree now: its recording is the tree's `sound`, no file to copy.
    void setStored(const QString &sound)
    {
        m_draft.recording.clear();
        m_draft.sound = sound;
    }
    void markSaved() { m_undo.setClean(); }

    // One undo step each; false when nothing changed.
    bool setText(int row, Column column, const QString &text);   // a typed reading is confirmed
    bool confirmReading(int row);
    // The accent type of the row's reading (none clears it), confirmed; false when it does not fit
    // the reading's morae.
    bool setAccent(int row, std::optional<int> type);
    // Confirms what the dictionaries proposed for the row: its reading and its accent.
    bool confirmProposed(int row);
    // The accent the dictionary proposes for the row's word and reading, when the row still has them
    // and no accent (no undo step: it comes after the learner's edit).
    void proposeAccent(int row, const QString &jp, const QString &fy, int type);
    bool moveMark(int row, bool end, double seconds);            // clamped between the neighbours
    bool split(int row, double at);
    bool merge(int row);                                         // with the next row
    bool insert(int after);
    bool remove(int row);
    bool replaceRows(const std::vector<DraftRow> &rows, const QString &what); // e.g. the words found again
    bool setFields(const Fields &fields);

    // What the undo steps apply (no step of their own).
    void assignRows(const std::vector<DraftRow> &rows, int select);
    void assignRow(int row, const DraftRow &value);
    void assignFields(const Fields &fields);

signals:
    void rowsReset(int select); // rows added, removed or all replaced; `select` the row to show
    void rowChanged(int row);
    void fieldsChanged();
    // The learner typed a reading into the row: its accent may be proposed again.
    void readingTyped(int row);

private:
    bool changeRows(std::vector<DraftRow> after, int selectAfter, int selectBefore, const QString &what);
    bool changeRow(int row, const DraftRow &after, const QString &what);

    CourseDraft m_draft;
    double m_duration = 0;
    QUndoStack m_undo;
};

} // namespace wf
