/*
 * Keeps decoded pictures in a process-wide table keyed by path and checks each request against the
 * file's present size and time before answering from it.
 */
#include "ui/picturecache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

namespace wf {

namespace {

struct Entry
{
    QImage image;
    QString error;
    qint64 size = -1;
    QDateTime modified;
};

QHash<QString, Entry> &entries()
{
    static QHash<QString, Entry> cache;
    return cache;
}

int decoded = 0;

} // namespace

QImage PictureCache::image(const QString &path, QString *error)
{
    const QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.lastModified();
    Entry &entry = entries()[path];
    // A failed read is kept too: its error text stops another try until the file's size or time
    // changes, and a missing file counts as size -1.
    if (entry.size != size || entry.modified != modified || (entry.image.isNull() && entry.error.isEmpty())) {
        QImageReader reader(path);
        entry.image = reader.read();
        entry.error = entry.image.isNull() ? reader.errorString() : QString();
        entry.size = size;
        entry.modified = modified;
        ++decoded;
    }
    if (error)
        *error = entry.error;
    return entry.image;
}

int PictureCache::decodes()
{
    return decoded;
}

} // namespace wf
