#pragma once
#include <QColor>
#include <QString>
#include <Qt>

namespace wf {

// Colours of the controls are 32-bit values laid out 0x00BBGGRR; 0x800000nn names the system
// colour nn (0x0F button face, 0x11 grey text, 0x12 button text ...), taken from the application
// palette. -1 (0xFFFFFFFF) is kept as "no colour" by the callers that allow it.
QColor colorFromValue(qint64 value);
qint64 valueFromColor(const QColor &color);      // 0x00BBGGRR of an opaque colour
qint64 parseColorValue(const QString &text, bool *ok = nullptr); // "0x..", "&H..&", decimal, "-1"
QString colorValueText(qint64 value);            // "0x00BBGGRR" (or "-1")

constexpr qint64 ButtonFace = 0x8000000F;
constexpr qint64 ButtonShadow = 0x80000010;
constexpr qint64 GrayText = 0x80000011;
constexpr qint64 ButtonText = 0x80000012;

// The codes that the controls' mouse and key events carry: buttons 1 left, 2 right, 4 middle;
// shift 1 Shift, 2 Ctrl, 4 Alt; key codes of the classic virtual-key table (letters and digits
// are their upper-case ASCII codes, Return 13, Escape 27, Space 32, arrows 37..40 ...).
int buttonCode(Qt::MouseButtons buttons);
int shiftCode(Qt::KeyboardModifiers modifiers);
int keyCode(int qtKey);

// [v] \ d of the layouts: v rounded to the nearest integer, ties to even.
int roundHalfEven(double v);

} // namespace wf
