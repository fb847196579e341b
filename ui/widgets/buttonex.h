#pragma once
#include <QCursor>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>

#include "ui/widgets/propertytable.h"

class QPainter;

namespace wf {

// The self-drawn button of every window. Three looks (`Appearance`): 0 flat, rising while hovered;
// 1 classic 3-D; 2 skinned: the face is one of five state images and the button's shape and
// clickable area are the image's pixels that differ from `TransparentColor` (a click on a pixel of
// that colour reaches the widget beneath). A state picture (icon) with a colour key and a caption
// with an access key ("&x"; "&&" shows one ampersand) are drawn over the face.
//
// Face states: down, up, hover, disabled, focus (up while focused, skinned look only).
// Events in the order a left click raises them: MouseDown, MouseUp, Click. MouseEnter and
// MouseExit strictly alternate. Mouse coordinates are in twips (pixels * 1440 / dpi).
class ButtonEx : public QWidget
{
    Q_OBJECT
public:
    // The face a redraw shows; the numbers are those a saved Value and the skins' order use.
    enum FaceState { FaceDown = 0, FaceUp = 1, FaceHover = 2, FaceDisabled = 3, FaceFocus = 4 };
    enum Appearance { FlatLook = 0, ClassicLook = 1, SkinnedLook = 2 };
    enum Style { PushStyle = 0, ToggleStyle = 1 }; // a toggle shows its Value: 1 up, 0 down
    enum MousePointer { DefaultPointer = 0, CustomPointer = 99 }; // custom: the MouseIcon

    enum PictureSlot {
        SkinUpSlot, SkinOverSlot, SkinDownSlot, SkinDisabledSlot, SkinFocusSlot,
        PictureSlot_, PictureOverSlot, PictureDownSlot, PictureDisabledSlot, PictureFocusSlot,
        SlotCount
    };

    explicit ButtonEx(QWidget *parent = nullptr);
    ~ButtonEx() override;

    int appearance() const { return m_appearance; }
    void setAppearance(int appearance);
    qint64 backColor() const { return m_backColor; }
    void setBackColor(qint64 color);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int captionOffsetX() const { return m_captionOffset.x(); }
    int captionOffsetY() const { return m_captionOffset.y(); }
    void setCaptionOffsetX(int dx);
    void setCaptionOffsetY(int dy);
    // Enabled is the widget's own enabled state: setEnabled() / isEnabled().
    qint64 foreColor() const { return m_foreColor; }
    void setForeColor(qint64 color);
    void setCaptionFont(const QFont &font); // same as setFont(), redraws
    QString mouseIconSource() const { return m_mouseIconSource; }
    // "<picture>[,<hot x>,<hot y>]" as saved; the cursor is made of the picture when it loads.
    void setMouseIconSource(const QString &source, const PictureLoader &loadPicture);
    qint64 highlightColor() const { return m_highlightColor; }
    void setHighlightColor(qint64 color);
    bool highlightPicture() const { return m_highlightPicture; }
    void setHighlightPicture(bool on);
    QCursor mouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QCursor &cursor);
    int mousePointer() const { return m_mousePointer; } // a MousePointer code
    void setMousePointer(int pointer);
    QImage picture() const { return m_images[PictureSlot_]; }
    void setPicture(const QImage &image);
    void setPictureDisabled(const QImage &image);
    void setPictureDown(const QImage &image);
    void setPictureFocus(const QImage &image);
    void setPictureOver(const QImage &image);
    int pictureOffsetX() const { return m_pictureOffset.x(); }
    int pictureOffsetY() const { return m_pictureOffset.y(); }
    void setPictureOffsetX(int dx);
    void setPictureOffsetY(int dy);
    bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool on);
    QImage skinUp() const { return m_images[SkinUpSlot]; }
    void setSkinUp(const QImage &image);
    void setSkinOver(const QImage &image);
    void setSkinDown(const QImage &image);
    void setSkinDisabled(const QImage &image);
    void setSkinFocus(const QImage &image);
    QImage image(PictureSlot slot) const { return m_images[slot]; }
    // Sets any picture; `source` is the file name the saved properties hold for it.
    void setImage(PictureSlot slot, const QImage &image, const QString &source = {});
    QString imageSource(PictureSlot slot) const { return m_sources[slot]; }
    int style() const { return m_style; } // a Style code
    void setStyle(int style);
    QString toolTipText() const { return m_toolTipText; } // kept only; the tooltip is the widget's
    void setToolTipText(const QString &text);
    qint64 transparentColor() const { return m_transparentColor; } // 0x00BBGGRR, -1: pixel (1,1)
    void setTransparentColor(qint64 color);
    int value() const { return m_value; } // toggle: FaceUp or FaceDown
    void setValue(int value);
    int whatsThisHelpId() const { return m_whatsThisHelpId; }
    void setWhatsThisHelpId(int id);

    // State, for windows and tests.
    int drawnState() const { return m_drawnState; }
    // The state image on the face now (the skin face, or a null image in the flat and 3-D looks).
    QImage shownFace() const { return m_face; }
    // The state picture composited now (null when none).
    QImage shownPicture() const { return m_shownPicture; }
    QString accessKey() const { return m_accessKey; }
    // True when the point (widget coordinates) belongs to the button's shape.
    bool hitTest(const QPoint &pos) const;
    // A click as the mouse makes it (the value and the face as after a left click, then Click),
    // for the keyboard and for assistive tools; nothing while disabled.
    void click();

    // Saved properties: reading applies every key in declaration order through the setters, a
    // missing key taking its default; writing leaves out every value equal to its default.
    // Pictures are saved by their source names and read through `loadPicture`.
    void readProperties(const PropertyBag &bag, const PictureLoader &loadPicture = {});
    PropertyBag writeProperties() const;

signals:
    void Click();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseDown(int button, int shift, double x, double y);
    void MouseEnter();
    void MouseExit();
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void Resize();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void redrawFace(int state);
    void paintSkinFace(QPainter &p);
    void paintClassicFace(QPainter &p);
    void paintCaption(QPainter &p);
    void hoverEnded();
    void applyCursor();
    QRegion shapeOf(const QImage &image) const;
    // The 2-pixel band just inside the skinned face's shape that marks the focus.
    QRegion focusBand() const;
    double twipsX(double px) const;
    double twipsY(double px) const;

    // The saved properties; a new button takes the property table's defaults.
    int m_appearance = ClassicLook;
    qint64 m_backColor = ButtonFace;
    QString m_caption;
    QPoint m_captionOffset;
    qint64 m_foreColor = ButtonText;
    qint64 m_highlightColor = ButtonText;
    bool m_highlightPicture = false;
    QCursor m_mouseIcon;
    QString m_mouseIconSource;
    int m_mousePointer = DefaultPointer;
    QPoint m_pictureOffset;
    bool m_rightToLeft = false;
    QImage m_images[SlotCount];
    QString m_sources[SlotCount];
    int m_style = PushStyle;
    QString m_toolTipText;
    qint64 m_transparentColor = 0;
    int m_value = FaceUp;
    int m_whatsThisHelpId = 0;

    // Which of MouseEnter and MouseExit was raised last (they alternate).
    enum class PointerEdge { None, Entered, Exited };

    int m_drawnState = FaceDown;
    bool m_focusShown = false;
    PointerEdge m_lastEdge = PointerEdge::None;
    bool m_hoverArmed = false;   // a move has been seen since the pointer came onto the button
    bool m_pressInside = false;  // the left button went down on the shape and is still held
    QString m_accessKey;
    int m_shortcutId = 0;
    bool m_inRedraw = false;
    bool m_keyPressed = false;   // Space went down on the button and is still held

    // What the last redraw decided; the paint event shows it.
    QImage m_face;
    int m_classicState = FaceUp;
    bool m_classicFocus = false;
    QImage m_shownPicture;
    bool m_silhouette = false;
    QPoint m_picturePos;
    int m_captionState = FaceUp;
    mutable qint64 m_shapeKeyCache = 0;
    mutable QRegion m_shapeCache;
};

} // namespace wf
