#pragma once
#include <optional>
#include <QPointer>
#include <QString>

#include "ui/skin/skinnedwidget.h"
#include "ui/desktop/windowdrag.h"

namespace wf {

// A borderless window drawn by its skin form (background picture, skinned buttons), optionally
// with the rounded outline of the trainer's windows (a 28 x 28 corner ellipse). The left mouse
// button on the background drags the window; other buttons do nothing. Like every window of the
// programs but the taskbar proxy, it has no taskbar or pager entry.
class SkinWindow : public SkinnedWidget
{
    Q_OBJECT
public:
    SkinWindow(const QString &formName, QWidget *parent = nullptr, Qt::WindowFlags extraFlags = {});

    void setRoundedOutline();  // the outline: a rounded rectangle over the whole window
    void centreOnScreen();
    // Moves the window's top left to `topLeft` when the window is then on a screen (a quarter of it
    // at least), shifted as far as needed to be wholly on that screen; else centres it on the
    // screen. Without a place the window is centred.
    void placeOnScreen(std::optional<QPoint> topLeft);
    // Shows the window centred over `owner`'s window, kept above it (transient for it), active; once
    // hidden by the program (not the window manager), the keyboard goes back to `owner`'s window.
    void showAbove(QWidget *owner);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    WindowDrag m_drag;
    QPointer<QWidget> m_opener; // the window showAbove() showed it over
};

} // namespace wf
