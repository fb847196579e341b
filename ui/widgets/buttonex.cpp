/*
 * A self-drawn push or toggle button with a skinned, a flat and a classic look. Input handlers and
 * most setters go through redrawFace(), which turns a requested state into a stored face, mask,
 * picture and caption state and asks for a repaint; paintEvent() then draws from these.
 * m_drawnState is the face on show, and the next press or hover is decided from it. Mouse,
 * keyboard, access key and click() all lead to the Click signal. The property table near the end
 * loads and saves the button and also supplies a new button's defaults.
 */
#include "ui/widgets/buttonex.h"

#include <QApplication>
#include <algorithm>
#include <QBitmap>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <map>
#include <tuple>

#include "ui/widgets/accessiblecontrols.h"
#include "ui/widgets/controlvalues.h"
#include "ui/widgets/fonts.h"

namespace wf {

namespace {

// Indexed by PictureSlot, so the order must follow that enum. The strings are also the keys in the
// PropertyBag, so renaming one would lose that picture from buttons already saved.
const char *const slotKeys[ButtonEx::SlotCount] = {
    "SkinUp", "SkinOver", "SkinDown", "SkinDisabled", "SkinFocus",
    "Picture", "PictureOver", "PictureDown", "PictureDisabled", "PictureFocus"};

QRgb keyRgb(qint64 key)
{
    return colorFromValue(key).rgb();
}

// The picture with every pixel of the key colour made transparent.
QImage keyedPicture(const QImage &picture, QRgb key)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        // The comparison ignores alpha by forcing it on both sides, but only fully opaque pixels
        // are cleared; a half-transparent pixel in the key colour stays.
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == (key | 0xFF000000u) && qAlpha(line[x]) == 255)
                line[x] = 0;
    }
    return out;
}

// The shape of the picture (its pixels that differ from its own pixel at (0,0)) in one colour.
QImage silhouette(const QImage &picture, const QColor &color)
{
    QImage src = picture.convertToFormat(QImage::Format_ARGB32);
    // A null picture has no pixel to read; its height of 0 then skips the loop as well.
    const QRgb key = src.isNull() ? 0 : src.pixel(0, 0);
    QImage out(src.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < src.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            if (in[x] != key && qAlpha(in[x]) > 0)
                o[x] = color.rgba();
    }
    return out;
}

// Two nested one-pixel frames make the relief: light at the top left for a raised edge, dark there
// for a sunken one.
void drawEdge(QPainter &p, QRect r, bool raised)
{
    const QPalette pal = QApplication::palette();
    const QColor hi = pal.color(QPalette::Light), light = pal.color(QPalette::Midlight);
    const QColor shadow = pal.color(QPalette::Dark), dark = pal.color(QPalette::Shadow);
    auto frame = [&p](QRect rr, const QColor &tl, const QColor &br) {
        p.setPen(tl);
        p.drawLine(rr.topLeft(), rr.topRight());
        p.drawLine(rr.topLeft(), rr.bottomLeft());
        // Drawn second, so the lower right colour owns the two corners that both pairs of lines
        // share.
        p.setPen(br);
        p.drawLine(rr.bottomLeft(), rr.bottomRight());
        p.drawLine(rr.topRight(), rr.bottomRight());
    };
    r = r.adjusted(0, 0, -1, -1);
    if (raised) {
        frame(r, light, dark);
        frame(r.adjusted(1, 1, -1, -1), hi, shadow);
    } else {
        frame(r, shadow, hi);
        frame(r.adjusted(1, 1, -1, -1), dark, light);
    }
}

void drawFocusRect(QPainter &p, const QRect &r)
{
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // drawRect() with a one-pixel pen covers one pixel more than the rect each way, so the rect is
    // shrunk to keep the dots inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

ButtonEx::ButtonEx(QWidget *parent)
    : QWidget(parent)
{
    // A new button: 80 x 24 pixels, the values of a fresh instance, drawn in state Value.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, false);
    installAccessibleControls();
    resize(80, 24);
    m_inRedraw = true; // one redraw once every default is in place
    // The empty bag stands for a button with nothing saved; the defaults are written in
    // buttonProperties(), not here.
    readProperties(PropertyBag());
    m_inRedraw = false;
    redrawFace(m_value);
}

ButtonEx::~ButtonEx() = default;

void ButtonEx::setAppearance(int appearance)
{
    m_appearance = appearance;
    // Passing m_drawnState, as most setters do, redraws the face already on show, so a property
    // change does not end a hover or a press.
    redrawFace(m_drawnState);
}

void ButtonEx::setBackColor(qint64 color)
{
    m_backColor = color;
    redrawFace(m_drawnState);
}

void ButtonEx::setCaption(const QString &caption)
{
    m_caption = caption;
    // The first "&" followed by a character other than "&" marks the access key; a caption
    // without such a mark keeps the key it had.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        // With "R&&D &Go" the pair at index 1 is skipped and the mark at index 5 gives the key G,
        // hence Alt+G. The loop ends before the last character, so a trailing mark names no key.
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        m_accessKey = caption.mid(i + 1, 1).toUpper();
        // The old shortcut must go before its id is overwritten, otherwise it would stay grabbed
        // with no id left to release it.
        if (m_shortcutId)
            releaseShortcut(m_shortcutId);
        m_shortcutId = grabShortcut(QKeySequence(QStringLiteral("Alt+") + m_accessKey));
        break;
    }
    redrawFace(m_drawnState);
}

void ButtonEx::setCaptionOffsetX(int dx)
{
    m_captionOffset.setX(dx);
    redrawFace(m_drawnState);
}

void ButtonEx::setCaptionOffsetY(int dy)
{
    m_captionOffset.setY(dy);
    redrawFace(m_drawnState);
}

void ButtonEx::setForeColor(qint64 color)
{
    m_foreColor = color;
    redrawFace(m_drawnState);
}

void ButtonEx::setCaptionFont(const QFont &font)
{
    setFont(font); // the font change event redraws
}

void ButtonEx::setHighlightColor(qint64 color)
{
    m_highlightColor = color;
    redrawFace(m_drawnState);
}

void ButtonEx::setHighlightPicture(bool on)
{
    m_highlightPicture = on;
    redrawFace(m_drawnState);
}

void ButtonEx::setMouseIcon(const QCursor &cursor)
{
    m_mouseIcon = cursor;
    applyCursor();
}

void ButtonEx::setMousePointer(int pointer)
{
    m_mousePointer = pointer;
    applyCursor();
}

void ButtonEx::applyCursor()
{
    // Both cursor setters end here, so icon and pointer may be set in either order; the icon is
    // kept but unused until the pointer is CustomPointer.
    if (m_mousePointer == CustomPointer)
        setCursor(m_mouseIcon);
    else
        unsetCursor();
}

void ButtonEx::setImage(PictureSlot slot, const QImage &image, const QString &source)
{
    m_images[slot] = image;
    // Saving goes by source, so an empty slot must not keep one: a picture name that did not load
    // is not written back.
    m_sources[slot] = image.isNull() ? QString() : source;
    // Only the skins and the base picture redraw at once; the other state pictures are used at
    // the next redraw that asks for them.
    if (slot <= SkinFocusSlot || slot == PictureSlot_)
        redrawFace(m_drawnState);
}

void ButtonEx::setPicture(const QImage &image) { setImage(PictureSlot_, image); }
void ButtonEx::setPictureDisabled(const QImage &image) { setImage(PictureDisabledSlot, image); }
void ButtonEx::setPictureDown(const QImage &image) { setImage(PictureDownSlot, image); }
void ButtonEx::setPictureFocus(const QImage &image) { setImage(PictureFocusSlot, image); }
void ButtonEx::setPictureOver(const QImage &image) { setImage(PictureOverSlot, image); }
void ButtonEx::setSkinUp(const QImage &image) { setImage(SkinUpSlot, image); }
void ButtonEx::setSkinOver(const QImage &image) { setImage(SkinOverSlot, image); }
void ButtonEx::setSkinDown(const QImage &image) { setImage(SkinDownSlot, image); }
void ButtonEx::setSkinDisabled(const QImage &image) { setImage(SkinDisabledSlot, image); }
void ButtonEx::setSkinFocus(const QImage &image) { setImage(SkinFocusSlot, image); }

void ButtonEx::setPictureOffsetX(int dx)
{
    m_pictureOffset.setX(dx);
    redrawFace(m_drawnState);
}

void ButtonEx::setPictureOffsetY(int dy)
{
    m_pictureOffset.setY(dy);
    redrawFace(m_drawnState);
}

void ButtonEx::setRightToLeft(bool on)
{
    m_rightToLeft = on;
    redrawFace(m_drawnState);
}

void ButtonEx::setStyle(int style)
{
    m_style = style;
    redrawFace(m_drawnState);
}

void ButtonEx::setToolTipText(const QString &text)
{
    // Only stored: it does not set the widget's own tool tip. The accessible name falls back to it
    // when there is no name, caption or tool tip.
    m_toolTipText = text;
}

void ButtonEx::setTransparentColor(qint64 color)
{
    m_transparentColor = color;
    redrawFace(m_drawnState);
}

void ButtonEx::setValue(int value)
{
    m_value = value;
    // Unlike the other setters this asks for the face of the new value, so setting FaceDown shows
    // a push button down at once.
    redrawFace(value);
}

void ButtonEx::setWhatsThisHelpId(int id)
{
    m_whatsThisHelpId = id;
}

QRegion ButtonEx::shapeOf(const QImage &image) const
{
    // Cached per image and key: computing a region from a large face is not free.
    const qint64 cacheKey = image.cacheKey() ^ (m_transparentColor << 40);
    // One shape is kept, so switching between two faces computes it again each time. An empty
    // shape does not count as cached.
    if (cacheKey == m_shapeKeyCache && !m_shapeCache.isEmpty())
        return m_shapeCache;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QImage::Format_Mono);
    mask.setColor(0, qRgb(255, 255, 255)); // outside
    mask.setColor(1, qRgb(0, 0, 0));       // inside: a bitmap's set pixels are black
    mask.fill(0);
    // A transparent colour of -1 turns the key off; then only pixels with zero alpha lie outside
    // the shape.
    const bool keyed = m_transparentColor != -1;
    const QRgb key = keyRgb(m_transparentColor) | 0xFF000000u;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *bits = mask.scanLine(y); // most significant bit first
        for (int x = 0; x < argb.width(); ++x) {
            const bool transparent = qAlpha(line[x]) == 0 || (keyed && (line[x] | 0xFF000000u) == key);
            // One bit per pixel: x = 10 lands in byte 1 with the bit 0x80 >> 2 = 0x20.
            if (!transparent)
                bits[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    m_shapeKeyCache = cacheKey;
    m_shapeCache = QRegion(QBitmap::fromImage(mask));
    return m_shapeCache;
}

// Intersecting the shape with copies of itself shifted by 2 pixels in eight directions leaves only
// its inside; taking that away leaves the rim. A plain 80 x 24 button keeps an inside of 76 x 20,
// so the band is 2 pixels wide.
QRegion ButtonEx::focusBand() const
{
    const QRegion shape = mask().isEmpty() ? QRegion(rect()) : mask();
    QRegion inner = shape;
    for (const QPoint d : {QPoint(2, 0), QPoint(-2, 0), QPoint(0, 2), QPoint(0, -2), QPoint(2, 2),
                           QPoint(-2, -2), QPoint(2, -2), QPoint(-2, 2)})
        inner &= shape.translated(d);
    return shape.subtracted(inner) & QRegion(rect());
}

bool ButtonEx::hitTest(const QPoint &pos) const
{
    if (!rect().contains(pos))
        return false;
    const QRegion m = mask();
    // An empty mask means an unshaped button, where the whole rect counts. With a mask, a point on
    // a skin's transparent corner is a miss.
    return m.isEmpty() || m.contains(pos);
}

// Turns the requested state s into everything paintEvent() needs. Style, enabled state and focus
// can change which face is used, so s is a request and m_drawnState the result.
void ButtonEx::redrawFace(int s)
{
    // The resize() below can call resizeEvent(), which asks for FaceUp; without this guard that
    // nested call would replace the state being set. A blocked request is dropped, not queued,
    // which is why the constructor redraws once itself.
    if (m_inRedraw)
        return;
    m_inRedraw = true;
    // For a toggle the value decides: while it is FaceDown every request shows the down face, and
    // otherwise only a hover request differs from FaceUp.
    if (m_style == ToggleStyle)
        s = m_value == FaceDown ? FaceDown : (s == FaceHover ? FaceHover : FaceUp);
    const bool showFocus = m_focusShown;
    const int pictureState = isEnabled() ? s : FaceDisabled;

    m_face = QImage();
    // The skinned look needs at least the up skin. Without it the button takes the other branch,
    // where paintClassicFace() draws it like the flat look.
    if (m_appearance == SkinnedLook && !m_images[SkinUpSlot].isNull()) {
        m_drawnState = s;
        int faceState = s;
        // Disabled wins over any requested state. The focus face replaces only the resting one, so
        // hover and press stay visible on a focused button.
        if (!isEnabled()) {
            faceState = FaceDisabled;
            m_drawnState = FaceDisabled;
        } else if (showFocus && s == FaceUp) {
            faceState = FaceFocus;
        }
        const PictureSlot own[] = {SkinDownSlot, SkinUpSlot, SkinOverSlot, SkinDisabledSlot,
                                   SkinFocusSlot};
        // The table follows the face states from FaceDown to FaceFocus. The bound matters because
        // setValue() passes on any int: a value of 9 would otherwise read past the end.
        const QImage &state = m_images[own[qBound<int>(FaceDown, faceState, FaceFocus)]];
        m_face = state.isNull() ? m_images[SkinUpSlot] : state;
        if (!m_face.isNull() && m_face.width() > 0) {
            // A skinned button takes the shape and size of its face, so a size set from outside
            // lasts only until the next redraw.
            setMask(shapeOf(m_face));
            if (size() != m_face.size())
                resize(m_face.size());
        }
        m_classicFocus = showFocus;
    } else {
        // Drops the shape left from an earlier skin, which would otherwise go on cutting the
        // rectangular face.
        clearMask();
        m_drawnState = s;
        m_classicState = s;
        m_classicFocus = showFocus;
    }

    // State picture: the state's own picture, else Picture.
    const PictureSlot pics[] = {PictureDownSlot, PictureSlot_, PictureOverSlot, PictureDisabledSlot,
                                PictureFocusSlot};
    QImage pic = m_images[pics[qBound<int>(FaceDown, pictureState, FaceFocus)]];
    if (pic.isNull())
        pic = m_images[PictureSlot_];
    m_shownPicture = QImage();
    if (!pic.isNull()) {
        // The margin is also the smallest top: height 24 and a 16 high picture give 12 - 8 = 4,
        // which an unskinned button raises to 6 and a skinned one keeps.
        const int margin = m_appearance == SkinnedLook ? 0 : 6;
        int top = roundHalfEven(height()) / 2 - roundHalfEven(pic.height()) / 2;
        if (top < margin)
            top = margin;
        int left = margin;
        // The picture moves one pixel right and down with a pressed face; paintCaption() takes
        // this shift into account.
        if (s == FaceDown) {
            ++left;
            ++top;
        }
        m_picturePos = QPoint(left, top) + m_pictureOffset;
        // With highlightPicture on, hover and press swap the picture for its one-colour outline
        // shape, as does a disabled button asked for FaceUp; the colour is grey while disabled.
        m_silhouette = m_highlightPicture
            && (s == FaceDown || s == FaceHover || (s == FaceUp && !isEnabled()));
        if (m_silhouette) {
            m_shownPicture = silhouette(pic, colorFromValue(isEnabled() ? m_highlightColor : GrayText));
        } else {
            // With no key colour set, the pixel at (1,1) is taken as the background. A picture
            // only one pixel wide or high has no such pixel, so (0,0) serves.
            const QRgb key = m_transparentColor == -1
                ? (pic.width() > 1 && pic.height() > 1 ? pic.pixel(1, 1) : pic.pixel(0, 0))
                : keyRgb(m_transparentColor);
            m_shownPicture = keyedPicture(pic, key);
        }
    }
    // The caption follows the requested state, not m_drawnState, which a disabled skinned button
    // turns into FaceDisabled.
    m_captionState = s;
    m_inRedraw = false;
    update();
}

void ButtonEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // redrawFace() leaves m_face null for the flat and classic looks, so this picks the painter.
    // Picture and caption come afterwards because they lie on top of the face.
    if (!m_face.isNull())
        paintSkinFace(p);
    else
        paintClassicFace(p);
    if (!m_shownPicture.isNull())
        p.drawImage(m_picturePos, m_shownPicture);
    paintCaption(p);
}

// The skinned look: the state's face image, and a focus band where the skin has no focus face.
void ButtonEx::paintSkinFace(QPainter &p)
{
    p.drawImage(0, 0, m_face);
    if (m_classicFocus && m_images[SkinFocusSlot].isNull()) {
        // A skin without a focus face: a dotted band inside the face's own shape, so the
        // mask cannot cut it away.
        // Its ink stands out from the face: the highlight colour on a light face, white on a
        // dark one (the game's round buttons), where the highlight would hardly show.
        const QRegion band = focusBand();
        // Every second pixel of the band in each direction is enough for an average on the 0 to
        // 255 scale. A sum of 5000 over 50 samples gives 100, below 110, so the band is solid
        // white; an average of 120 gives the highlight colour. No samples count as a light face.
        qint64 lightness = 0, samples = 0;
        for (const QRect &r : band) {
            for (int y = r.top(); y <= r.bottom(); y += 2) {
                for (int x = r.left(); x <= r.right(); x += 2) {
                    if (m_face.valid(x, y)) {
                        lightness += m_face.pixelColor(x, y).lightness();
                        ++samples;
                    }
                }
            }
        }
        const bool darkFace = samples > 0 && lightness / samples < 110;
        p.save();
        p.setClipRegion(band);
        p.fillRect(rect(), darkFace ? QBrush(Qt::white) : QBrush(colorFromValue(m_highlightColor), Qt::Dense4Pattern));
        p.restore();
    }
}

// The flat and classic looks: the back colour, the edges of the state and the dotted focus mark.
void ButtonEx::paintClassicFace(QPainter &p)
{
    const QRect r = rect();
    p.fillRect(r, colorFromValue(m_backColor));
    const int s = m_classicState;
    const bool f = m_classicFocus;
    // With focus the edges move in by one pixel to leave room for the black frame around them.
    const QRect inner = f ? r.adjusted(1, 1, -1, -1) : r;
    auto darkFrame = [&]() {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    // Four pixels in from every side: on an 80 x 24 button the dotted mark is 72 x 16.
    const QRect focusRect(4, 4, width() - 8, height() - 8);
    if (s == FaceDown) {
        // A focused pressed button shows a black frame with a shadow line inside it; the sunken
        // edge is only for one without focus.
        if (f) {
            darkFrame();
            p.setPen(colorFromValue(ButtonShadow));
            p.drawRect(inner.adjusted(0, 0, -1, -1));
            drawFocusRect(p, focusRect);
        } else {
            drawEdge(p, r, false);
        }
    } else if (s == FaceHover || (s == FaceUp && m_appearance == ClassicLook)) {
        if (f)
            darkFrame();
        drawEdge(p, inner, true);
        if (f)
            drawFocusRect(p, focusRect);
    } else if (f) {
        drawFocusRect(p, focusRect); // the flat look at rest, and a disabled face
    }
}

void ButtonEx::paintCaption(QPainter &p)
{
    if (m_caption.isEmpty())
        return;
    const int s = m_captionState;
    QColor color = colorFromValue(m_foreColor);
    // Dragging the pointer off a held button sets m_lastEdge to Exited, so a face still drawn as
    // pressed goes back to the fore colour.
    if (s == FaceHover || (s == FaceDown && m_lastEdge != PointerEdge::Exited))
        color = colorFromValue(m_highlightColor);
    // The stored position of a pressed picture already includes its one-pixel shift. Taking it
    // back here means the caption moves only by the ++x below, not by part of the picture's shift
    // as well.
    const int d = (!m_images[PictureSlot_].isNull() && s == FaceDown) ? -1 : 0;
    const QFontMetrics fm(font());
    const QSize text = fm.size(Qt::TextShowMnemonic, m_caption);
    int x;
    if (!m_shownPicture.isNull()) {
        // The caption is centred in the space right of the picture: width 80 and a picture ending
        // at 22 put the middle at 51, so a text 30 wide starts at 36.
        const int r = roundHalfEven(m_picturePos.x() + d + m_shownPicture.width());
        x = roundHalfEven(width() + r) / 2 - roundHalfEven(text.width()) / 2;
    } else {
        x = roundHalfEven(width()) / 2 - roundHalfEven(text.width()) / 2 + d;
    }
    int y = roundHalfEven(height()) / 2 - roundHalfEven(text.height()) / 2;
    if (s == FaceDown) {
        ++x;
        ++y;
    }
    const QRect box(QPoint(x, y) + m_captionOffset, text);
    // The box is as wide as the text itself, so the alignment shows only between the lines of a
    // caption with line breaks.
    const int flags = Qt::TextShowMnemonic | (m_rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    p.setFont(font());
    // A light copy one pixel down and right goes under the grey text and gives the engraved look;
    // it has to be drawn first.
    if (!isEnabled()) {
        p.setPen(QApplication::palette().color(QPalette::Light));
        p.drawText(box.translated(1, 1), flags, m_caption);
        color = colorFromValue(GrayText);
    }
    p.setPen(color);
    p.drawText(box, flags, m_caption);
}

double ButtonEx::twipsX(double px) const
{
    // A twip is 1/1440 inch, so at 96 dpi one pixel is 15 twips. qMax() rules out a division by
    // zero.
    return px * 1440.0 / qMax(1, logicalDpiX());
}

double ButtonEx::twipsY(double px) const
{
    return px * 1440.0 / qMax(1, logicalDpiY());
}

void ButtonEx::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // Holds only when the left button is the sole one down; a press while another is held just
    // sends MouseDown.
    if (event->buttons() == Qt::LeftButton) {
        // Read from the face before redrawFace() changes it: a face that is down gives FaceUp, any
        // other gives FaceDown. For a toggle this is the switch itself, since redrawFace() then
        // draws by the value.
        m_value = m_drawnState == FaceDown ? FaceUp : FaceDown;
        // Remembered for the release, because a click needs both its press and its release inside
        // the shape.
        m_pressInside = hitTest(pos.toPoint());
        redrawFace(FaceDown);
    }
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(pos.x()),
                   twipsY(pos.y()));
}

void ButtonEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press of its own: two quick clicks are two clicks.
    mousePressEvent(event);
}

// Drives the hover and pressed faces and the MouseEnter and MouseMove signals. Hover depends on
// mouse tracking, set in the constructor, since Qt otherwise sends moves only while a button is
// held.
void ButtonEx::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() != Qt::NoButton && !hitTest(pos)) {
        // Dragged off while held: the button has the mouse and sees these moves; they count as
        // the pointer having left it.
        hoverEnded();
        return;
    }
    if (!m_hoverArmed) {
        m_hoverArmed = true; // the first move onto a resting button draws nothing
    } else if (event->buttons() == Qt::NoButton && m_drawnState != FaceHover) {
        redrawFace(FaceHover);
    } else if (event->buttons() == Qt::LeftButton && m_drawnState != FaceDown) {
        // Coming back onto the button while still holding it presses it again. hoverEnded()
        // cleared m_hoverArmed, so the first move back only arms and the next one redraws.
        redrawFace(FaceDown);
    }
    if (pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height()) {
        // m_lastEdge makes MouseEnter and MouseExit take turns: further moves inside send
        // MouseMove alone until hoverEnded() runs.
        if (m_lastEdge != PointerEdge::Entered) {
            m_lastEdge = PointerEdge::Entered;
            emit MouseEnter();
        }
        emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()),
                       twipsX(event->position().x()), twipsY(event->position().y()));
    }
}

void ButtonEx::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // On a release buttons() no longer holds the released one, so this is false while another
    // button is still down.
    const bool leftClick = event->button() == Qt::LeftButton && event->buttons() == Qt::NoButton;
    // Decided before m_pressInside is cleared and before the redraw, which may give the button
    // another mask.
    const bool click = leftClick && m_pressInside && hitTest(pos.toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressInside = false;
    if (leftClick)
        redrawFace(FaceUp);
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(pos.x()),
                 twipsY(pos.y()));
    // Click follows MouseUp and the redraw, so its receivers find the button already released.
    if (click)
        emit Click();
}

// Shared by a real leave and by dragging off while held. MouseExit is sent once per visit, and the
// face goes back to rest; a toggle whose value is down stays down, as redrawFace() decides by the
// value.
void ButtonEx::hoverEnded()
{
    m_hoverArmed = false;
    if (m_lastEdge != PointerEdge::Exited) {
        m_lastEdge = PointerEdge::Exited;
        emit MouseExit();
    }
    if (m_drawnState != FaceUp)
        redrawFace(FaceUp);
}

void ButtonEx::leaveEvent(QEvent *event)
{
    // Qt reports leaving the button's shape (its mask), also onto a transparent pixel, or a
    // window coming over it.
    hoverEnded();
    QWidget::leaveEvent(event);
}

// Serves the Enter key and the accessible actions. The value changes by the same rule as a mouse
// press and must be set before the redraws, but no mouse signals are sent.
void ButtonEx::click()
{
    if (!isEnabled())
        return;
    m_value = m_drawnState == FaceDown ? FaceUp : FaceDown;
    redrawFace(FaceDown);
    redrawFace(FaceUp);
    emit Click();
}

namespace {

bool isPlainKey(const QKeyEvent *event, std::initializer_list<int> keys)
{
    // The keypad flag is dropped so that the keypad's Enter counts; with Shift, Ctrl, Alt or Meta
    // held the key is not plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && std::find(keys.begin(), keys.end(), event->key()) != keys.end();
}

} // namespace

void ButtonEx::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(keyCode(event->key()), shiftCode(event->modifiers()));
    // Control characters, such as the one for Enter, send no KeyPress; Space, at 0x20, is the
    // lowest that does. Only the first UTF-16 unit is passed on.
    if (!event->text().isEmpty() && event->text()[0].unicode() >= 0x20)
        emit KeyPress(event->text()[0].unicode());
    // Space presses the focused button and clicks on release; Enter clicks at once.
    if (isEnabled() && isPlainKey(event, {Qt::Key_Space})) {
        // Holding Space presses once. The repeats are swallowed, otherwise each would flip the
        // value again.
        if (!event->isAutoRepeat()) {
            m_keyPressed = true;
            m_value = m_drawnState == FaceDown ? FaceUp : FaceDown;
            redrawFace(FaceDown);
        }
        return;
    }
    if (isEnabled() && isPlainKey(event, {Qt::Key_Return, Qt::Key_Enter})) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    // Other keys go on to the parent widget, so a dialog still gets its Escape.
    event->ignore();
}

void ButtonEx::keyReleaseEvent(QKeyEvent *event)
{
    emit KeyUp(keyCode(event->key()), shiftCode(event->modifiers()));
    // Only a Space pressed on this button counts; a release whose press went to another widget is
    // passed on.
    if (event->key() == Qt::Key_Space && m_keyPressed) {
        if (!event->isAutoRepeat()) {
            m_keyPressed = false;
            redrawFace(FaceUp);
            // The button may have been disabled while Space was held; the face is then released
            // without a click.
            if (isEnabled())
                emit Click();
        }
        return;
    }
    event->ignore();
}

void ButtonEx::focusInEvent(QFocusEvent *event)
{
    m_focusShown = true;
    // redrawFace() reads m_focusShown, so the flag is set first; the state itself stays as it was.
    redrawFace(m_drawnState);
    QWidget::focusInEvent(event);
}

void ButtonEx::focusOutEvent(QFocusEvent *event)
{
    m_focusShown = false;
    if (m_keyPressed) {
        m_keyPressed = false; // focus left while Space was held: no click
        redrawFace(FaceUp);
    }
    redrawFace(m_drawnState);
    QWidget::focusOutEvent(event);
}

void ButtonEx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picture is centred on the height and must be placed again. When the resize comes from
    // redrawFace() itself, the guard there makes this call do nothing, but Resize is still sent.
    redrawFace(FaceUp);
    emit Resize();
}

void ButtonEx::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            // A disabled skinned button has FaceDisabled as its drawn state. Without this reset
            // the redraw below would ask for that face again and the enabled button would still
            // look disabled.
            m_drawnState = FaceUp;
        } else {
            // A press that was under way when the button was disabled no longer counts towards a
            // click.
            m_pressInside = false;
        }
        redrawFace(m_drawnState);
    } else if (event->type() == QEvent::FontChange) {
        redrawFace(m_drawnState);
    }
    QWidget::changeEvent(event);
}

bool ButtonEx::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        // The access key sends Click alone; value and face stay as they are. The id check limits
        // this to the shortcut grabbed by setCaption().
        if (static_cast<QShortcutEvent *>(event)->shortcutId() == m_shortcutId && isEnabled())
            emit Click();
        return true;
    }
    return QWidget::event(event);
}

namespace {

// One cursor for every button that shows the same picture with the same hot spot (a window's
// buttons all share the skin's hand): made once, and one cursor for the display to hold.
QCursor sharedCursor(const QImage &image, int hotX, int hotY)
{
    static std::map<std::tuple<qint64, int, int>, QCursor> made;
    const auto key = std::make_tuple(image.cacheKey(), hotX, hotY);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    // Clearing drops only the map's copies. QCursor shares its data, so buttons that hold one of
    // these cursors keep it.
    if (made.size() > 64)
        made.clear(); // pictures read again (a skin saved anew) do not pile up
    return made.emplace(key, QCursor(QPixmap::fromImage(image), hotX, hotY)).first->second;
}

} // namespace

void ButtonEx::setMouseIconSource(const QString &source, const PictureLoader &loadPicture)
{
    // The source is a picture name with an optional hot spot: "hand.png,5,2" puts it at x 5, y 2.
    // Missing or non-numeric parts become 0.
    const QStringList icon = source.split(QLatin1Char(','));
    if (!icon.value(0).isEmpty() && loadPicture) {
        const QImage img = loadPicture(icon[0]);
        if (!img.isNull())
            setMouseIcon(sharedCursor(img, icon.value(1).toInt(), icon.value(2).toInt()));
    }
    // Kept even when the picture did not load, so saving writes it back unchanged; the cursor set
    // before then stays.
    m_mouseIconSource = source;
}

namespace {

ControlProperty<ButtonEx> pictureProperty(ButtonEx::PictureSlot slot)
{
    return {slotKeys[slot],
            [slot](ButtonEx &b, const PropertyBag &bag, const PictureLoader &loadPicture) {
                const QString name = bag.value(QLatin1String(slotKeys[slot]));
                // No name or no loader gives a null image, which empties the slot, so reading a
                // bag also removes pictures it does not mention.
                b.setImage(slot, name.isEmpty() || !loadPicture ? QImage() : loadPicture(name), name);
            },
            [slot](const ButtonEx &b, PropertyBag &bag) {
                if (!b.imageSource(slot).isEmpty())
                    bag.set(QLatin1String(slotKeys[slot]), b.imageSource(slot));
            }};
}

// Every saved property of the button in the order a saved button is read (the keys' order).
const PropertyTable<ButtonEx> &buttonProperties()
{
    using B = ButtonEx;
    // Built once and used for both reading and writing, so a new property needs a single entry,
    // placed in key order. The value after each key is its default, which is also what a new
    // button starts with.
    static const PropertyTable<B> table = {
        intProperty<B>("Appearance", B::ClassicLook, &B::appearance, &B::setAppearance),
        colorProperty<B>("BackColor", ButtonFace, &B::backColor, &B::setBackColor),
        textProperty<B>("Caption", QStringLiteral("ButtonEx1"), &B::caption, &B::setCaption),
        intProperty<B>("CaptionOffsetX", 0, &B::captionOffsetX, &B::setCaptionOffsetX),
        intProperty<B>("CaptionOffsetY", 0, &B::captionOffsetY, &B::setCaptionOffsetY),
        enabledProperty<B>(),
        colorProperty<B>("ForeColor", ButtonText, &B::foreColor, &B::setForeColor),
        fontProperty<B>(),
        colorProperty<B>("HighlightColor", ButtonText, &B::highlightColor, &B::setHighlightColor),
        boolProperty<B>("HighlightPicture", false, &B::highlightPicture, &B::setHighlightPicture),
        {"MouseIcon",
         [](B &b, const PropertyBag &bag, const PictureLoader &load) {
             b.setMouseIconSource(bag.value(QStringLiteral("MouseIcon")), load);
         },
         [](const B &b, PropertyBag &bag) {
             if (!b.mouseIconSource().isEmpty())
                 bag.set(QStringLiteral("MouseIcon"), b.mouseIconSource());
         }},
        intProperty<B>("MousePointer", B::DefaultPointer, &B::mousePointer, &B::setMousePointer),
        pictureProperty(B::PictureSlot_),
        pictureProperty(B::PictureDisabledSlot),
        pictureProperty(B::PictureDownSlot),
        pictureProperty(B::PictureFocusSlot),
        intProperty<B>("PictureOffsetX", 0, &B::pictureOffsetX, &B::setPictureOffsetX),
        intProperty<B>("PictureOffsetY", 0, &B::pictureOffsetY, &B::setPictureOffsetY),
        pictureProperty(B::PictureOverSlot),
        boolProperty<B>("RightToLeft", false, &B::rightToLeft, &B::setRightToLeft),
        pictureProperty(B::SkinDisabledSlot),
        pictureProperty(B::SkinDownSlot),
        pictureProperty(B::SkinFocusSlot),
        pictureProperty(B::SkinOverSlot),
        pictureProperty(B::SkinUpSlot),
        intProperty<B>("Style", B::PushStyle, &B::style, &B::setStyle),
        textProperty<B>("ToolTipText", QString(), &B::toolTipText, &B::setToolTipText),
        colorProperty<B>("TransparentColor", 0xFF0000, &B::transparentColor, &B::setTransparentColor),
        intProperty<B>("Value", B::FaceUp, &B::value, &B::setValue),
        intProperty<B>("WhatsThisHelpID", 0, &B::whatsThisHelpId, &B::setWhatsThisHelpId),
    };
    return table;
}

} // namespace

void ButtonEx::readProperties(const PropertyBag &bag, const PictureLoader &loadPicture)
{
    // The constructor comes here with the redraw guard set. At other times the setters redraw one
    // by one, so the face passes through states in between.
    readPropertyTable(*this, buttonProperties(), bag, loadPicture);
}

PropertyBag ButtonEx::writeProperties() const
{
    return writePropertyTable(*this, buttonProperties());
}

} // namespace wf
