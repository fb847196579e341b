/*
 * Turns the reports of a running import into a progress dialog. callback() hands out a function
 * that leads to update(), which creates the dialog at the first report; finish() then either
 * leaves it to the destructor or lets it live on with a message. The function holds this object's
 * address, so it must not be called after the object is gone.
 */
#include "ui/desktop/importdialog.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace wf {

ImportDialog::ImportDialog(QWidget *parent, QString title)
    : m_parent(parent)
    , m_title(std::move(title))
{
}

ImportDialog::~ImportDialog()
{
    // Null when no report came, when finish() let the dialog go, or when the parent window has
    // deleted it already.
    delete m_dialog;
}

ImportProgress ImportDialog::callback()
{
    return [this](const QString &table, qint64 done, qint64 total) { update(table, done, total); };
}

void ImportDialog::finish(const QString &message)
{
    if (!m_dialog || message.isEmpty())
        return;
    QProgressDialog *dialog = m_dialog;
    m_dialog = nullptr; // it stays after this object, until closed
    dialog->setValue(dialog->maximum());
    dialog->setLabelText(QStringLiteral("导入完成。") + message);
    dialog->setCancelButtonText(QStringLiteral("确定"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, &QWidget::close);
}

void ImportDialog::update(const QString &table, qint64 done, qint64 total)
{
    if (!m_dialog) {
        m_dialog = new QProgressDialog(m_parent);
        m_dialog->setWindowTitle(m_title);
        m_dialog->setCancelButton(nullptr); // an import is not broken off half way
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumWidth(360);
        m_dialog->show();
        m_shown = true;
    }
    // Row counts can exceed an int: the bar works in thousandths.
    m_dialog->setRange(0, 1000);
    // 1500 of 2000 rows give 750; a total of 0 leaves the bar at 0 instead of dividing by it.
    m_dialog->setValue(total > 0 ? int(qBound(qint64(0), done * 1000 / total, qint64(1000))) : 0);
    m_dialog->setLabelText(QStringLiteral("首次使用，正在导入数据库：表 %1（%2 / %3 行）")
                               .arg(table).arg(done).arg(total));
    // The import keeps the thread busy, so the dialog is painted from here; clicks and keys are
    // held back.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace wf
