#pragma once
#include <QHash>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "ui/skinform.h"

namespace wf {

class ButtonEx;

// A borderless window drawn by its skin form (background picture, skinned buttons), optionally
// with the rounded outline of the trainer's windows (a 28 x 28 corner ellipse). The left mouse
// button on the background drags the window; other buttons do nothing.
class SkinWindow : public QWidget
{
    Q_OBJECT
public:
    SkinWindow(const QString &formName, const QSize &size, QWidget *parent = nullptr,
               Qt::WindowFlags extraFlags = {});

    // The skin's button of that name, or, when the skin has none, a plain button with `label` at
    // `place`, so that the window stays usable without its pictures.
    ButtonEx *button(const QString &name, const QRect &place, const QString &label);
    const SkinForm &skin() const { return m_skin; }
    QString skinProblem() const { return m_skin.problem(); }

    void setRoundedOutline();  // the outline: a rounded rectangle over the whole window
    void centreOnScreen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SkinForm m_skin;
    QPixmap m_background;
    QHash<QString, ButtonEx *> m_buttons;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace wf
