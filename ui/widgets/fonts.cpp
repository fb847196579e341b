/*
 * Chooses installed families for the Chinese font names and converts fonts to and from their saved
 * text. The link between the functions is Qt's application-wide substitution table:
 * installFontSubstitutes() fills it and cjkFont() reads it, so fonts made earlier miss the
 * substitutes.
 */
#include "ui/widgets/fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <cmath>

namespace wf {

namespace {

// Keeps the order of `wanted`, so the first result is the preferred family; the list is empty when
// none is installed.
QStringList installed(const QStringList &wanted)
{
    const QStringList families = QFontDatabase::families();
    QStringList found;
    for (const QString &w : wanted)
        if (families.contains(w, Qt::CaseInsensitive))
            found << w;
    return found;
}

} // namespace

void installFontSubstitutes()
{
    const QStringList serif = installed({QStringLiteral("Noto Serif CJK SC"),
                                         QStringLiteral("Noto Sans CJK SC"),
                                         QStringLiteral("Noto Sans CJK JP")});
    const QStringList sans = installed({QStringLiteral("Noto Sans CJK SC"),
                                        QStringLiteral("Noto Sans CJK JP"),
                                        QStringLiteral("Noto Serif CJK SC")});
    for (const char *name : {"宋体", "SimSun", "仿宋_GB2312", "FangSong_GB2312", "仿宋", "FangSong"})
        QFont::insertSubstitutions(QString::fromUtf8(name), serif);
    for (const char *name : {"黑体", "SimHei"})
        QFont::insertSubstitutions(QString::fromUtf8(name), sans);
}

QFont cjkFont(const QString &chineseName, double points, bool bold)
{
    QFont font;
    const QStringList installed = QFont::substitutes(chineseName);
    // Without a substitute the requested name stands alone.
    font.setFamilies(installed.isEmpty() ? QStringList{chineseName} : QStringList{installed.first(), chineseName});
    // 10.5 points give 14 pixels; the lower bound of 1 is there because Qt rejects a pixel size of
    // zero.
    font.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
    font.setBold(bold);
    return font;
}

} // namespace wf

namespace wf {

QString fontText(const QFont &font)
{
    // Reverses the pixel conversion after rounding: 10 points became 13 pixels and are written as
    // 9.75, which reads back as 13 pixels. A font sized in points has pixelSize() -1 and uses its
    // point size.
    const double points = font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : font.pointSizeF();
    const QStringList families = font.families();
    // The last family is the name cjkFont() was asked for, so the text doesn't depend on the fonts
    // installed here.
    QString t = (families.isEmpty() ? font.family() : families.last()) + QLatin1Char(',') + QString::number(points, 'g', 6);
    if (font.bold())
        t += QLatin1String(",bold");
    if (font.italic())
        t += QLatin1String(",italic");
    return t;
}

QFont fontFromText(const QString &text, const QFont &fallback)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 2 || parts[0].trimmed().isEmpty())
        return fallback;
    bool ok = false;
    const double points = parts[1].trimmed().toDouble(&ok);
    if (!ok || points <= 0)
        return fallback;
    QFont font = cjkFont(parts[0].trimmed(), points);
    // Flags may come in any order or case, and unknown ones are ignored.
    for (int i = 2; i < parts.size(); ++i) {
        const QString flag = parts[i].trimmed().toLower();
        if (flag == QLatin1String("bold"))
            font.setBold(true);
        else if (flag == QLatin1String("italic"))
            font.setItalic(true);
    }
    return font;
}

} // namespace wf
