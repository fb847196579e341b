/*
 * Draws the demo's pictures with QPainter and writes them to the paths the DataTree gives.
 * drawArtwork saves the two marks as JPG, the digits 0 to 9 as BMP and two icons, each at 16 and
 * 32 pixels. Marks and digits go through Qt's image writer in save, while writeIcon assembles the
 * icon bytes by hand. The first failure ends the run with its path in *error, which must not be
 * null; files written before it stay.
 */
#include "artwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

namespace demo {
namespace {

const QColor kMarkBackground(0xF6, 0xF8, 0xF4); // near white, so the marks look cut out on light panels

QImage canvas(int w, int h, const QColor &fill)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// The tick and the cross, drawn in a box of 1 x 1 scaled to the picture.
void drawTick(QPainter &p, qreal size, const QColor &colour, qreal width)
{
    QPainterPath path;
    path.moveTo(0.16 * size, 0.54 * size);
    path.lineTo(0.40 * size, 0.78 * size);
    path.lineTo(0.86 * size, 0.22 * size);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void drawCross(QPainter &p, qreal size, const QColor &colour, qreal width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.24 * size, 0.24 * size), QPointF(0.76 * size, 0.76 * size));
    p.drawLine(QPointF(0.76 * size, 0.24 * size), QPointF(0.24 * size, 0.76 * size));
}

QImage mark(bool right)
{
    QImage img = canvas(57, 55, kMarkBackground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel to the right centres the 55-unit drawing in the 57-pixel width.
    p.translate(1, 0);
    if (right)
        drawTick(p, 55, QColor(0x2E, 0x9E, 0x3C), 8);
    else
        drawCross(p, 55, QColor(0xD2, 0x2B, 0x2B), 8);
    return img;
}

QImage digit(int d)
{
    QImage img = canvas(22, 33, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(QColor(0xB0, 0x1E, 0x1E));
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(d));
    return img;
}

QImage checkIcon(int size)
{
    QImage img = canvas(size, size, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the icon: about 2.7 pixels at size 16, 5.3 at 32.
    drawTick(p, size, QColor(0x1F, 0x7A, 0x2E), size / 6.0);
    return img;
}

// An open door with an arrow leaving through it.
QImage exitIcon(int size)
{
    QImage img = canvas(size, size, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates and pen widths are in sixteenths of the icon, so at size 32 the 1.2
    // pen is 2.4 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(QColor(0x5A, 0x3A, 0x1E), 1.2));
    p.setBrush(QColor(0xC8, 0x8A, 0x4A));
    p.drawRect(QRectF(2.5, 1.5, 7, 13)); // door frame
    p.setBrush(QColor(0x8C, 0x55, 0x28));
    p.drawPolygon(QPolygonF({{2.5, 1.5}, {6.5, 3.0}, {6.5, 15.5}, {2.5, 14.5}})); // opened leaf
    p.setPen(QPen(QColor(0xC6, 0x1E, 0x1E), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(8.0, 8.0), QPointF(14.5, 8.0));
    p.drawPolyline(QPolygonF({{12.0, 5.5}, {14.5, 8.0}, {12.0, 10.5}}));
    return img;
}

bool save(const QImage &img, const QString &path, const char *format, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage flat = img.convertToFormat(QImage::Format_RGB32);
    if (flat.save(path, format, 95))
        return true;
    *error = QStringLiteral("cannot write %1").arg(path);
    return false;
}

} // namespace

bool writeIcon(const QString &path, const QList<QImage> &sizes, QString *error)
{
    QByteArray out;
    // Low byte first, whatever the host's byte order: 0x0102 goes out as 02 01.
    const auto put16 = [&](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };

    QList<QByteArray> images;
    for (const QImage &source : sizes) {
        // Icon colours are stored with straight alpha, so the premultiplied canvas is converted
        // first.
        const QImage img = source.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        // Mask rows hold one bit per pixel and are padded to a multiple of 4 bytes: width 16 gives
        // 4, width 33 gives 8.
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray dib;
        const auto d16 = [&](quint16 v) { dib.append(char(v & 0xff)).append(char(v >> 8)); };
        const auto d32 = [&](quint32 v) { d16(quint16(v & 0xffff)); d16(quint16(v >> 16)); };
        // The height is doubled because colour rows and mask count as one bitmap: a 16-pixel icon
        // states 32, with a data size of 1024 + 64 = 1088 bytes.
        d32(40); d32(quint32(w)); d32(quint32(h * 2)); d16(1); d16(32); d32(0);
        d32(quint32(w * h * 4 + maskStride * h)); d32(0); d32(0); d32(0); d32(0);
        for (int y = h - 1; y >= 0; --y) // colour rows, bottom up, BGRA
            for (int x = 0; x < w; ++x)
                d32(img.pixel(x, y));
        for (int y = h - 1; y >= 0; --y) { // transparency mask: 1 where the pixel is fully clear
            QByteArray row(maskStride, 0);
            // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
            for (int x = 0; x < w; ++x)
                if (qAlpha(img.pixel(x, y)) == 0)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            dib.append(row);
        }
        images << dib;
    }

    put16(0); put16(1); put16(quint16(sizes.size())); // header: reserved, type icon, count
    // Image data begins after the 6-byte header and one 16-byte entry per image: with two images
    // the first starts at 38, and if it is 16 pixels square its 40 + 1088 bytes put the second at
    // 1166.
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Each dimension has one byte; 256 wraps to 0, which the format reads as 256.
        out.append(char(sizes[i].width() & 0xff)).append(char(sizes[i].height() & 0xff));
        out.append(char(0)).append(char(0)); // no palette, reserved
        put16(1); put16(32);
        put32(quint32(images[i].size()));
        put32(offset);
        offset += quint32(images[i].size());
    }
    // The images must follow in the order of their entries, or the offsets would point at the
    // wrong one.
    for (const QByteArray &dib : images)
        out.append(dib);

    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(out) == out.size())
        return true;
    *error = QStringLiteral("cannot write %1").arg(path);
    return false;
}

bool drawArtwork(const wf::DataTree &tree, QString *error)
{
    if (!save(mark(true), tree.rightMark(), "JPG", error) || !save(mark(false), tree.wrongMark(), "JPG", error))
        return false;
    for (int d = 0; d <= 9; ++d)
        if (!save(digit(d), tree.scoreDigit(d), "BMP", error))
            return false;
    return writeIcon(tree.checkIcon(), {checkIcon(16), checkIcon(32)}, error)
        && writeIcon(tree.exitIcon(), {exitIcon(16), exitIcon(32)}, error);
}

} // namespace demo
