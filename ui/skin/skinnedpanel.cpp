/*
 * Keeps data pictures by path, so that a panel reads each file from disk once.
 */
#include "ui/skin/skinnedpanel.h"

#include <QDir>

namespace wf {

SkinnedPanel::SkinnedPanel(const QString &formName, QWidget *parent)
    : SkinnedWidget(formName, parent)
{
}

QPixmap SkinnedPanel::dataPicture(const QString &path, const std::function<void(const QString &)> &report)
{
    auto it = m_pictures.constFind(path);
    if (it != m_pictures.constEnd())
        return *it;
    QPixmap picture(path);
    if (picture.isNull() && report)
        report(QStringLiteral("图片 %1 无法读取。").arg(QDir::toNativeSeparators(path)));
    // A null picture is kept too, so a later call neither retries nor reports it.
    m_pictures.insert(path, picture);
    return picture;
}

} // namespace wf
