#pragma once
#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "ui/skin/skinnedwidget.h"

namespace wf {

class ButtonEx;

// The common make-up of the exercise panels and the results window: a skinned widget that also
// shows pictures of the data tree.
class SkinnedPanel : public SkinnedWidget
{
    Q_OBJECT
public:
    SkinnedPanel(const QString &formName, QWidget *parent = nullptr);

    // A picture of the data tree; a missing or unreadable file gives a null pixmap and a message
    // through `report` (once per file).
    QPixmap dataPicture(const QString &path, const std::function<void(const QString &)> &report);

private:
    QHash<QString, QPixmap> m_pictures;
};

} // namespace wf
