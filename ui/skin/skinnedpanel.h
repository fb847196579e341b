#pragma once
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "ui/skin/skinnedwidget.h"

class QCheckBox;

namespace wf {

class ButtonEx;

// The common make-up of the exercise panels and the results window: the skin's background picture
// (which carries the static texts), the skin's buttons, and helpers that make the other controls
// named as in the skin description and put them at the places it gives.
class SkinnedPanel : public SkinnedWidget
{
    Q_OBJECT
public:
    SkinnedPanel(const QString &formName, QWidget *parent = nullptr);

    QLabel *label(const QString &name, const QFont &font, const QColor &color = {}, const QString &text = {});
    // A check box on the panel's picture; `background`: the colour of the picture behind it. It takes
    // its own size unless the description gives one.
    QCheckBox *checkBox(const QString &name, const QString &caption, bool ticked, const QColor &background,
                        const QFont &font);

    // A picture of the data tree; a missing or unreadable file gives a null pixmap and a message
    // through `report` (once per file).
    QPixmap dataPicture(const QString &path, const std::function<void(const QString &)> &report);

private:
    QHash<QString, QPixmap> m_pictures;
};

} // namespace wf
