#pragma once
#include <QFont>
#include <QString>

namespace wf {

// Maps the Chinese font names the windows ask for ("宋体", "仿宋_GB2312", "黑体" and their Latin
// names) to the installed Noto CJK families. Call once after the application object exists.
void installFontSubstitutes();

// A font by its Chinese name and size in points, with the pixel size fixed to round(points*96/72)
// so that text fits the windows' pixel boxes at any screen resolution. The installed family comes
// first in its family list and the Chinese name last: asking the system for a family it lacks is
// slow, and the saved properties keep the Chinese name.
QFont cjkFont(const QString &chineseName, double points, bool bold = false);

} // namespace wf

namespace wf {

// A font as the saved properties hold it: "<family>,<points>[,bold][,italic]", for example
// "宋体,10.5,bold". Reading falls back to `fallback` for an empty or unreadable text.
QString fontText(const QFont &font);
QFont fontFromText(const QString &text, const QFont &fallback);

} // namespace wf
