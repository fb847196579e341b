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

#include "ui/widgets/accessiblecontrols.h"
#include "ui/widgets/controlvalues.h"
#include "ui/widgets/fonts.h"

namespace wf {

namespace {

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

void drawEdge(QPainter &p, QRect r, bool raised)
{
    const QPalette pal = QApplication::palette();
    const QColor hi = pal.color(QPalette::Light), light = pal.color(QPalette::Midlight);
    const QColor shadow = pal.color(QPalette::Dark), dark = pal.color(QPalette::Shadow);
    auto frame = [&p](QRect rr, const QColor &tl, const QColor &br) {
        p.setPen(tl);
        p.drawLine(rr.topLeft(), rr.topRight());
        p.drawLine(rr.topLeft(), rr.bottomLeft());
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
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

ButtonEx::ButtonEx(QWidget *parent)
    : QWidget(parent)
{
    // A new button: 80 x 24 pixels, the values of a fresh instance, drawn in state Value.
    m_caption = QStringLiteral("ButtonEx1");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, false);
    installAccessibleControls();
    resize(80, 24);
    redrawFace(m_value);
}

ButtonEx::~ButtonEx() = default;

void ButtonEx::setAppearance(int appearance)
{
    m_appearance = appearance;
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
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        m_accessKey = caption.mid(i + 1, 1).toUpper();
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
    if (m_mousePointer == 99)
        setCursor(m_mouseIcon);
    else
        unsetCursor();
}

void ButtonEx::setImage(PictureSlot slot, const QImage &image, const QString &source)
{
    m_images[slot] = image;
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
    if (cacheKey == m_shapeKeyCache && !m_shapeCache.isEmpty())
        return m_shapeCache;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QImage::Format_Mono);
    mask.setColor(0, qRgb(255, 255, 255)); // outside
    mask.setColor(1, qRgb(0, 0, 0));       // inside: a bitmap's set pixels are black
    mask.fill(0);
    const bool keyed = m_transparentColor != -1;
    const QRgb key = keyRgb(m_transparentColor) | 0xFF000000u;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *bits = mask.scanLine(y); // most significant bit first
        for (int x = 0; x < argb.width(); ++x) {
            const bool transparent = qAlpha(line[x]) == 0 || (keyed && (line[x] | 0xFF000000u) == key);
            if (!transparent)
                bits[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    m_shapeKeyCache = cacheKey;
    m_shapeCache = QRegion(QBitmap::fromImage(mask));
    return m_shapeCache;
}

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
    return m.isEmpty() || m.contains(pos);
}

void ButtonEx::redrawFace(int s)
{
    if (m_inRedraw)
        return;
    m_inRedraw = true;
    if (m_style == 1)
        s = m_value == 0 ? 0 : (s == 2 ? 2 : 1);
    const bool showFocus = m_focusShown;
    const int pictureState = isEnabled() ? s : 3;

    m_face = QImage();
    if (m_appearance == 2 && !m_images[SkinUpSlot].isNull()) {
        m_drawnState = s;
        int faceState = s;
        if (!isEnabled()) {
            faceState = 3;
            m_drawnState = 3;
        } else if (showFocus && s == 1) {
            faceState = 4;
        }
        const PictureSlot own[] = {SkinDownSlot, SkinUpSlot, SkinOverSlot, SkinDisabledSlot,
                                   SkinFocusSlot};
        const QImage &state = m_images[own[qBound(0, faceState, 4)]];
        m_face = state.isNull() ? m_images[SkinUpSlot] : state;
        if (!m_face.isNull() && m_face.width() > 0) {
            setMask(shapeOf(m_face));
            if (size() != m_face.size())
                resize(m_face.size());
        }
        m_classicFocus = showFocus;
    } else {
        clearMask();
        m_drawnState = s;
        m_classicState = s;
        m_classicFocus = showFocus;
    }

    // State picture: the state's own picture, else Picture.
    const PictureSlot pics[] = {PictureDownSlot, PictureSlot_, PictureOverSlot, PictureDisabledSlot,
                                PictureFocusSlot};
    QImage pic = m_images[pics[qBound(0, pictureState, 4)]];
    if (pic.isNull())
        pic = m_images[PictureSlot_];
    m_shownPicture = QImage();
    if (!pic.isNull()) {
        const int margin = m_appearance == 2 ? 0 : 6;
        int top = roundHalfEven(height()) / 2 - roundHalfEven(pic.height()) / 2;
        if (top < margin)
            top = margin;
        int left = margin;
        if (s == 0) {
            ++left;
            ++top;
        }
        m_picturePos = QPoint(left, top) + m_pictureOffset;
        m_silhouette = m_highlightPicture && (s == 0 || s == 2 || (s == 1 && !isEnabled()));
        if (m_silhouette) {
            m_shownPicture = silhouette(pic, colorFromValue(isEnabled() ? m_highlightColor : GrayText));
        } else {
            const QRgb key = m_transparentColor == -1
                ? (pic.width() > 1 && pic.height() > 1 ? pic.pixel(1, 1) : pic.pixel(0, 0))
                : keyRgb(m_transparentColor);
            m_shownPicture = keyedPicture(pic, key);
        }
    }
    m_captionState = s;
    m_inRedraw = false;
    update();
}

void ButtonEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_face.isNull()) {
        p.drawImage(0, 0, m_face);
        if (m_classicFocus && m_images[SkinFocusSlot].isNull()) {
            // A skin without a focus face: a dotted band inside the face's own shape, so the
            // mask cannot cut it away.
            // Its ink stands out from the face: the highlight colour on a light face, white on a
            // dark one (the game's round buttons), where the highlight would hardly show.
            const QRegion band = focusBand();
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
    } else {
        const QRect r = rect();
        p.fillRect(r, colorFromValue(m_backColor));
        const int s = m_classicState;
        const bool f = m_classicFocus;
        const QRect inner = f ? r.adjusted(1, 1, -1, -1) : r;
        auto darkFrame = [&]() {
            p.setPen(Qt::black);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        };
        const QRect focusRect(4, 4, width() - 8, height() - 8);
        if (s == 0) {
            if (f) {
                darkFrame();
                p.setPen(colorFromValue(0x80000010));
                p.drawRect(inner.adjusted(0, 0, -1, -1));
                drawFocusRect(p, focusRect);
            } else {
                drawEdge(p, r, false);
            }
        } else if (s == 2 || (s == 1 && m_appearance == 1)) {
            if (f)
                darkFrame();
            drawEdge(p, inner, true);
            if (f)
                drawFocusRect(p, focusRect);
        } else if (f) {
            drawFocusRect(p, focusRect); // the flat look at rest, and a disabled face
        }
    }

    if (!m_shownPicture.isNull())
        p.drawImage(m_picturePos, m_shownPicture);

    if (m_caption.isEmpty())
        return;
    const int s = m_captionState;
    QColor color = colorFromValue(m_foreColor);
    if (s == 2 || (s == 0 && m_lastEnterExit != QLatin1String("MouseExit")))
        color = colorFromValue(m_highlightColor);
    const int d = (!m_images[PictureSlot_].isNull() && s == 0) ? -1 : 0;
    const QFontMetrics fm(font());
    const QSize text = fm.size(Qt::TextShowMnemonic, m_caption);
    int x;
    if (!m_shownPicture.isNull()) {
        const int r = roundHalfEven(m_picturePos.x() + d + m_shownPicture.width());
        x = roundHalfEven(width() + r) / 2 - roundHalfEven(text.width()) / 2;
    } else {
        x = roundHalfEven(width()) / 2 - roundHalfEven(text.width()) / 2 + d;
    }
    int y = roundHalfEven(height()) / 2 - roundHalfEven(text.height()) / 2;
    if (s == 0) {
        ++x;
        ++y;
    }
    const QRect box(QPoint(x, y) + m_captionOffset, text);
    const int flags = Qt::TextShowMnemonic | (m_rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    p.setFont(font());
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
    return px * 1440.0 / qMax(1, logicalDpiX());
}

double ButtonEx::twipsY(double px) const
{
    return px * 1440.0 / qMax(1, logicalDpiY());
}

void ButtonEx::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (event->buttons() == Qt::LeftButton) {
        m_value = m_drawnState == 0 ? 1 : 0;
        m_pressInside = hitTest(pos.toPoint());
        redrawFace(0);
    }
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(pos.x()),
                   twipsY(pos.y()));
}

void ButtonEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press of its own: two quick clicks are two clicks.
    mousePressEvent(event);
}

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
    } else if (event->buttons() == Qt::NoButton && m_drawnState != 2) {
        redrawFace(2);
    } else if (event->buttons() == Qt::LeftButton && m_drawnState != 0) {
        redrawFace(0);
    }
    if (pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height()) {
        if (m_lastEnterExit != QLatin1String("MouseEnter")) {
            m_lastEnterExit = QStringLiteral("MouseEnter");
            emit MouseEnter();
        }
        emit MouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()),
                       twipsX(event->position().x()), twipsY(event->position().y()));
    }
}

void ButtonEx::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const bool leftClick = event->button() == Qt::LeftButton && event->buttons() == Qt::NoButton;
    const bool click = leftClick && m_pressInside && hitTest(pos.toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressInside = false;
    if (leftClick)
        redrawFace(1);
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), twipsX(pos.x()),
                 twipsY(pos.y()));
    if (click)
        emit Click();
}

void ButtonEx::hoverEnded()
{
    m_hoverArmed = false;
    if (m_lastEnterExit != QLatin1String("MouseExit")) {
        m_lastEnterExit = QStringLiteral("MouseExit");
        emit MouseExit();
    }
    if (m_drawnState != 1)
        redrawFace(1);
}

void ButtonEx::leaveEvent(QEvent *event)
{
    // Qt reports leaving the button's shape (its mask), also onto a transparent pixel, or a
    // window coming over it.
    hoverEnded();
    QWidget::leaveEvent(event);
}

void ButtonEx::click()
{
    if (!isEnabled())
        return;
    m_value = m_drawnState == 0 ? 1 : 0;
    redrawFace(0);
    redrawFace(1);
    emit Click();
}

namespace {

bool isPlainKey(const QKeyEvent *event, std::initializer_list<int> keys)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && std::find(keys.begin(), keys.end(), event->key()) != keys.end();
}

} // namespace

void ButtonEx::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(keyCode(event->key()), shiftCode(event->modifiers()));
    if (!event->text().isEmpty() && event->text()[0].unicode() >= 0x20)
        emit KeyPress(event->text()[0].unicode());
    // Space presses the focused button and clicks on release; Enter clicks at once.
    if (isEnabled() && isPlainKey(event, {Qt::Key_Space})) {
        if (!event->isAutoRepeat()) {
            m_keyPressed = true;
            m_value = m_drawnState == 0 ? 1 : 0;
            redrawFace(0);
        }
        return;
    }
    if (isEnabled() && isPlainKey(event, {Qt::Key_Return, Qt::Key_Enter})) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    event->ignore();
}

void ButtonEx::keyReleaseEvent(QKeyEvent *event)
{
    emit KeyUp(keyCode(event->key()), shiftCode(event->modifiers()));
    if (event->key() == Qt::Key_Space && m_keyPressed) {
        if (!event->isAutoRepeat()) {
            m_keyPressed = false;
            redrawFace(1);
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
    redrawFace(m_drawnState);
    QWidget::focusInEvent(event);
}

void ButtonEx::focusOutEvent(QFocusEvent *event)
{
    m_focusShown = false;
    if (m_keyPressed) {
        m_keyPressed = false; // focus left while Space was held: no click
        redrawFace(1);
    }
    redrawFace(m_drawnState);
    QWidget::focusOutEvent(event);
}

void ButtonEx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    redrawFace(1);
    emit Resize();
}

void ButtonEx::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            m_drawnState = 1;
        } else {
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
        if (static_cast<QShortcutEvent *>(event)->shortcutId() == m_shortcutId && isEnabled())
            emit Click();
        return true;
    }
    return QWidget::event(event);
}

void ButtonEx::readProperties(const PropertyBag &bag,
                              const std::function<QImage(const QString &)> &loadPicture)
{
    auto picture = [&](PictureSlot slot) {
        const QString name = bag.value(QLatin1String(slotKeys[slot]));
        setImage(slot, name.isEmpty() || !loadPicture ? QImage() : loadPicture(name), name);
    };
    setAppearance(bag.intValue(QStringLiteral("Appearance"), 1));
    setBackColor(bag.colorValue(QStringLiteral("BackColor"), ButtonFace));
    setCaption(bag.value(QStringLiteral("Caption"), QStringLiteral("ButtonEx1")));
    setCaptionOffsetX(bag.intValue(QStringLiteral("CaptionOffsetX"), 0));
    setCaptionOffsetY(bag.intValue(QStringLiteral("CaptionOffsetY"), 0));
    setEnabled(bag.boolValue(QStringLiteral("Enabled"), true));
    setForeColor(bag.colorValue(QStringLiteral("ForeColor"), ButtonText));
    if (bag.contains(QStringLiteral("Font")))
        setFont(fontFromText(bag.value(QStringLiteral("Font")), font()));
    else
        setFont(QFont()); // the container's font
    setHighlightColor(bag.colorValue(QStringLiteral("HighlightColor"), ButtonText));
    setHighlightPicture(bag.boolValue(QStringLiteral("HighlightPicture"), false));
    // MouseIcon: "<picture>[,<hot x>,<hot y>]".
    const QStringList icon = bag.value(QStringLiteral("MouseIcon")).split(QLatin1Char(','));
    if (!icon.value(0).isEmpty() && loadPicture) {
        const QImage img = loadPicture(icon[0]);
        if (!img.isNull())
            setMouseIcon(QCursor(QPixmap::fromImage(img), icon.value(1).toInt(), icon.value(2).toInt()));
    }
    m_mouseIconSource = bag.value(QStringLiteral("MouseIcon"));
    setMousePointer(bag.intValue(QStringLiteral("MousePointer"), 0));
    picture(PictureSlot_);
    picture(PictureDisabledSlot);
    picture(PictureDownSlot);
    picture(PictureFocusSlot);
    setPictureOffsetX(bag.intValue(QStringLiteral("PictureOffsetX"), 0));
    setPictureOffsetY(bag.intValue(QStringLiteral("PictureOffsetY"), 0));
    picture(PictureOverSlot);
    setRightToLeft(bag.boolValue(QStringLiteral("RightToLeft"), false));
    picture(SkinDisabledSlot);
    picture(SkinDownSlot);
    picture(SkinFocusSlot);
    picture(SkinOverSlot);
    picture(SkinUpSlot);
    setStyle(bag.intValue(QStringLiteral("Style"), 0));
    setToolTipText(bag.value(QStringLiteral("ToolTipText")));
    setTransparentColor(bag.colorValue(QStringLiteral("TransparentColor"), 0xFF0000));
    setValue(bag.intValue(QStringLiteral("Value"), 1));
    setWhatsThisHelpId(bag.intValue(QStringLiteral("WhatsThisHelpID"), 0));
}

PropertyBag ButtonEx::writeProperties() const
{
    PropertyBag bag;
    auto number = [&bag](const char *key, qint64 v, qint64 def) {
        if (v != def)
            bag.set(QLatin1String(key), QString::number(v));
    };
    auto color = [&bag](const char *key, qint64 v, qint64 def) {
        if (v != def)
            bag.set(QLatin1String(key), colorValueText(v));
    };
    auto picture = [&](PictureSlot slot) {
        if (!m_sources[slot].isEmpty())
            bag.set(QLatin1String(slotKeys[slot]), m_sources[slot]);
    };
    number("Appearance", m_appearance, 1);
    color("BackColor", m_backColor, ButtonFace);
    if (m_caption != QLatin1String("ButtonEx1"))
        bag.set(QStringLiteral("Caption"), m_caption);
    number("CaptionOffsetX", m_captionOffset.x(), 0);
    number("CaptionOffsetY", m_captionOffset.y(), 0);
    if (!isEnabled())
        bag.set(QStringLiteral("Enabled"), boolText(false));
    color("ForeColor", m_foreColor, ButtonText);
    const QFont containerFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    if (font() != containerFont)
        bag.set(QStringLiteral("Font"), fontText(font()));
    color("HighlightColor", m_highlightColor, ButtonText);
    if (m_highlightPicture)
        bag.set(QStringLiteral("HighlightPicture"), boolText(true));
    if (!m_mouseIconSource.isEmpty())
        bag.set(QStringLiteral("MouseIcon"), m_mouseIconSource);
    number("MousePointer", m_mousePointer, 0);
    picture(PictureSlot_);
    picture(PictureDisabledSlot);
    picture(PictureDownSlot);
    picture(PictureFocusSlot);
    number("PictureOffsetX", m_pictureOffset.x(), 0);
    number("PictureOffsetY", m_pictureOffset.y(), 0);
    picture(PictureOverSlot);
    if (m_rightToLeft)
        bag.set(QStringLiteral("RightToLeft"), boolText(true));
    picture(SkinDisabledSlot);
    picture(SkinDownSlot);
    picture(SkinFocusSlot);
    picture(SkinOverSlot);
    picture(SkinUpSlot);
    number("Style", m_style, 0);
    if (!m_toolTipText.isEmpty())
        bag.set(QStringLiteral("ToolTipText"), m_toolTipText);
    color("TransparentColor", m_transparentColor, 0xFF0000);
    number("Value", m_value, 1);
    number("WhatsThisHelpID", m_whatsThisHelpId, 0);
    return bag;
}

} // namespace wf
