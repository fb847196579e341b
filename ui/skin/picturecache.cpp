#include "ui/skin/picturecache.h"
#include "core/base/regularfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <future>
#include <memory>
#include <vector>

namespace wf {

namespace {

struct Decoded
{
    QImage image;
    QString error;
    qint64 size = -1;
    QDateTime modified;
};

struct Entry
{
    Decoded decoded;
    std::shared_future<Decoded> pending; // valid while a worker decodes the file
};

QHash<QString, Entry> &entries()
{
    static QHash<QString, Entry> cache;
    return cache;
}

// The workers of prefetch(); destroying their futures at exit waits for a decoding under way.
std::vector<std::future<void>> &workers()
{
    static std::vector<std::future<void>> running;
    return running;
}

int decoded = 0;

// The picture in the form the raster engine draws without converting it: opaque when no pixel
// is transparent, else premultiplied. Same pixels on screen.
QImage screenReady(QImage image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// The formats Qt reads itself. A file named for one is read without asking the image format
// plugins first: asked, each of them is loaded (and the JPEG one brings its library) before Qt
// tries its own reader.
bool builtInFormat(const QByteArray &suffix)
{
    for (const char *format : {"png", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"})
        if (suffix == format)
            return true;
    return false;
}

QImage readImage(QFile &file, const QString &path, QString *error)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (builtInFormat(suffix)) {
        QImageReader reader(&file, suffix);
        reader.setAutoDetectImageFormat(false);
        if (QImage image = reader.read(); !image.isNull())
            return image;
        file.seek(0); // not what its name says: read as any file is
    }
    QImageReader reader(&file);
    QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

// Safe on any thread: reads the file into an image of its own.
Decoded decode(const QString &path, bool forScreen = false)
{
    const QFileInfo info(path);
    Decoded d;
    d.size = info.exists() ? info.size() : -1;
    d.modified = info.lastModified();
    // A picture of the skin folder is read only from a regular file (a FIFO would block the reader).
    QFile file(path);
    if (!path.startsWith(QLatin1Char(':')) && !openRegularFile(path, &file, &d.error))
        return d;
    d.image = readImage(file, path, &d.error);
    if (!d.image.isNull() && forScreen)
        d.image = screenReady(d.image);
    return d;
}

} // namespace

QImage PictureCache::image(const QString &path, QString *error)
{
    Entry &entry = entries()[path];
    if (entry.pending.valid()) {
        entry.decoded = entry.pending.get();
        entry.pending = {};
        ++decoded;
    } else {
        const QFileInfo info(path);
        const qint64 size = info.exists() ? info.size() : -1;
        if (entry.decoded.size != size || entry.decoded.modified != info.lastModified()
            || (entry.decoded.image.isNull() && entry.decoded.error.isEmpty())) {
            entry.decoded = decode(path);
            ++decoded;
        }
    }
    if (error)
        *error = entry.decoded.error;
    return entry.decoded.image;
}

void PictureCache::prefetch(const QStringList &paths, bool forScreen)
{
    auto promises = std::make_shared<std::vector<std::pair<QString, std::promise<Decoded>>>>();
    for (const QString &path : paths) {
        Entry &entry = entries()[path];
        if (entry.pending.valid() || !entry.decoded.image.isNull() || !entry.decoded.error.isEmpty())
            continue;
        std::promise<Decoded> promise;
        entry.pending = promise.get_future().share();
        promises->emplace_back(path, std::move(promise));
    }
    if (promises->empty())
        return;
    workers().push_back(std::async(std::launch::async, [promises, forScreen] {
        for (auto &[path, promise] : *promises)
            promise.set_value(decode(path, forScreen));
    }));
}

int PictureCache::decodes()
{
    return decoded;
}

} // namespace wf
