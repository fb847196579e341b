#pragma once
#include <QPointer>

#include "core/base/datatree.h"
#include "ui/skin/skinwindow.h"

class QLabel;
class QRadioButton;

namespace wf {

// The trainer's settings (设置: the title band's ≡ button or Ctrl+,): how the readings mark their
// accent, a line over the high morae with a drop mark after the nucleus, or the type's digits after
// the reading (はし²). A choice is kept in the settings file at once ([accent] notation) and every
// window shows it; the mini reader follows the file. Esc closes it; the keyboard goes back to the
// window that opened it.
class SettingsWindow : public SkinWindow
{
    Q_OBJECT
public:
    explicit SettingsWindow(DataTree tree);
    // Shows the window above `owner`, with the style in use chosen.
    void showFor(QWidget *owner);
    QString note() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(bool digits);

    DataTree m_tree;
    QRadioButton *m_line;
    QRadioButton *m_digits;
    QLabel *m_note;
};

} // namespace wf
