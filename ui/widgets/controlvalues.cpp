/*
 * Translates between Qt's types and the integer codes the controls save and send. Colours go both
 * ways and also to and from text, while mouse buttons, modifiers and keys are only turned into
 * codes. Nothing is kept between calls: a system colour is looked up in the application palette at
 * each conversion, so a stored value gives the new colour when it is converted again after a
 * palette change.
 */
#include "ui/widgets/controlvalues.h"

#include <QGuiApplication>
#include <QPalette>
#include <cmath>

namespace wf {

namespace {

// Several indexes share one palette role, and an unlisted index gets the window background.
QColor systemColor(int index)
{
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 0x01: case 0x04: case 0x0F: case 0x03: case 0x0B: case 0x0C: case 0x19:
        return pal.color(QPalette::Button);
    case 0x02: case 0x0D: case 0x1A:
        return pal.color(QPalette::Highlight);
    case 0x05:
        return pal.color(QPalette::Base);
    case 0x06: case 0x15:
        return pal.color(QPalette::Shadow);
    case 0x07: case 0x08:
        return pal.color(QPalette::WindowText);
    case 0x09: case 0x0E:
        return pal.color(QPalette::HighlightedText);
    case 0x10:
        return pal.color(QPalette::Dark);
    case 0x11:
        return pal.color(QPalette::Disabled, QPalette::Text);
    case 0x12:
        return pal.color(QPalette::ButtonText);
    case 0x14:
        return pal.color(QPalette::Light);
    case 0x16:
        return pal.color(QPalette::Midlight);
    case 0x17:
        return pal.color(QPalette::ToolTipText);
    case 0x18:
        return pal.color(QPalette::ToolTipBase);
    default:
        return pal.color(QPalette::Window);
    }
}

} // namespace

QColor colorFromValue(qint64 value)
{
    // Narrowing turns -1 into 0xFFFFFFFF, which fails the system colour test below and comes out
    // as white, so a caller that uses -1 for "no colour" must test for it first.
    const quint32 v = quint32(value);
    if ((v & 0xFF000000u) == 0x80000000u)
        return systemColor(int(v & 0xFF));
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Alpha is dropped, and a colour that came from a system index returns as plain RGB, not as that
// index.
qint64 valueFromColor(const QColor &color)
{
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

qint64 parseColorValue(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    bool good = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        if (t.endsWith(QLatin1Char('&')))
            t.chop(1);
        v = t.toLongLong(&good, 16);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        v = t.mid(2).toLongLong(&good, 16);
    } else {
        v = t.toLongLong(&good, 10);
    }
    // The 64-bit parse reads 0xFFFFFFFF as 4294967295; it is folded into -1 so both spellings
    // compare equal.
    if (good && v == 0xFFFFFFFFll)
        v = -1;
    if (ok)
        *ok = good;
    // Failure returns 0, which is also black; only `ok` tells them apart.
    return good ? v : 0;
}

QString colorValueText(qint64 value)
{
    if (value == -1)
        return QStringLiteral("-1");
    // Upper-casing also changes the prefix, hence the replacement: 255 gives "0x000000FF".
    return QStringLiteral("0x%1").arg(quint32(value), 8, 16, QLatin1Char('0')).toUpper().replace(
        QLatin1String("0X"), QLatin1String("0x"));
}

int buttonCode(Qt::MouseButtons buttons)
{
    // Codes add up when several buttons are held: left and middle give 5.
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers)
{
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

int keyCode(int qtKey)
{
    // Qt's codes for these keys already equal their ASCII codes.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        || qtKey == Qt::Key_Space)
        return qtKey;
    // Qt numbers the function keys consecutively, so F5 gives 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return qtKey & 0xFFFF;
    }
}

int roundHalfEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode sends halves to the even neighbour
}

} // namespace wf
