#pragma once
#include <QPointer>
#include <QString>

#include "core/import/legacyimport.h"

class QProgressDialog;
class QWidget;

namespace wf {

// The progress bar of a first-use import of a legacy Access database. The dialog appears only
// when an import actually reports progress (an SQLite file opens without it) and closes when this
// object goes away.
//
//   ImportDialog progress(window);
//   db.open(path, progress.callback());
//   progress.finish(db.importDoubts());
//
// finish() with a message (an import with doubts) leaves the dialog open with the message as its
// end text, until the learner closes it.
class ImportDialog
{
public:
    explicit ImportDialog(QWidget *parent = nullptr, QString title = QStringLiteral("导入数据库"));
    ~ImportDialog();
    ImportDialog(const ImportDialog &) = delete;
    ImportDialog &operator=(const ImportDialog &) = delete;

    ImportProgress callback();
    bool wasShown() const { return m_shown; }
    // Ends the progress: with a message when the dialog is on show, the message stays in it with a
    // button to close it; without, the dialog goes with this object.
    void finish(const QString &message);

private:
    void update(const QString &table, qint64 done, qint64 total);

    QWidget *m_parent;
    QString m_title;
    QPointer<QProgressDialog> m_dialog;
    bool m_shown = false;
};

} // namespace wf
