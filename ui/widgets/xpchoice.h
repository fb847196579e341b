#pragma once
#include <QImage>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace wf {

// What the self-drawn check box and radio button share: a 13 x 13 state image at the left edge and
// a caption label 16 pixels to the right, both centred vertically; the image shown is
// 4 * <value index> + <visual state> (0 normal, 1 hover, 2 pressed, 3 disabled). A hover poll on
// the control's rectangle (not on the window under the cursor) restores the normal image once the
// pointer is outside; it runs only while a hover image is up.
class XpChoice : public QWidget
{
    Q_OBJECT
public:
    QString caption() const;
    void setCaption(const QString &caption);
    qint64 backColor() const { return m_backColor; }
    void setBackColor(qint64 color);
    qint64 foreColor() const { return m_foreColor; }
    void setForeColor(qint64 color);
    // Enabled is the widget's own state (setEnabled / isEnabled); the font is the widget's font.

    int shownCell() const { return m_shownCell; } // index of the image on show, -1 before any
    bool isHoverPolling() const { return m_poll.isActive(); }
    QColor captionColor() const;                   // the label's colour now
    // A click as the mouse or Space makes it (Click and the value change), for Enter and for
    // assistive tools; nothing while disabled.
    void click();

public slots:
    // One tick of the hover poll; the timer calls it, tests may too.
    void pollHover();

signals:
    void Click();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseOut();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);

protected:
    // The cells of a value: 4 * value index + visual state.
    enum CellState { NormalCell = 0, HoverCell = 1, PressedCell = 2, DisabledCell = 3, CellsPerValue = 4 };
    static int cellOf(int valueIndex, CellState state) { return CellsPerValue * valueIndex + state; }

    XpChoice(int pollMs, const QString &caption, QWidget *parent);

    virtual int valueIndex() const = 0;       // 0.. ; -1 when the value has no image
    virtual QImage cellImage(int index) const = 0;
    virtual int lastCell() const = 0;         // 11 check box, 7 radio button
    virtual void clickAction() = 0;           // a completed click or a Space release
    virtual bool clickOnSpacePress() const = 0;

    void showNormalImage();
    void showDisabledImage();
    void refreshEnabledLook();
    void showCell(int index);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    qint64 m_backColor = 0;
    qint64 m_foreColor = 0;

private:
    void press(int button, int shift, double x, double y);
    void hover(int button, int shift, double x, double y);
    void layoutParts();

    QLabel *m_label;
    QTimer m_poll;
    int m_shownCell = -1;
    int m_hoverCell = 1;
    bool m_pressed = false;
    bool m_focusShown = false;
};

} // namespace wf
