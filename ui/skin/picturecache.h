#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

namespace wf {

// Skin pictures, decoded once per process: every window and button asking for the same file gets
// the same (implicitly shared) image. A file is decoded again only when it changed on disk (the
// skin editor saves into the skin folder). Called from the interface thread only; the decoding
// asked for by prefetch() runs on a thread of its own.
class PictureCache
{
public:
    // The picture at `path`; a null image when it cannot be read, with the reader's reason in *error.
    // A file that prefetch() is still decoding is waited for, not decoded twice.
    static QImage image(const QString &path, QString *error = nullptr);
    // Starts decoding these files, in this order, on a worker thread, so that a window being built
    // meanwhile finds its pictures ready. Files already decoded or under way are skipped.
    // `forScreen`: the pictures will be drawn as they are (a background), so the worker also brings
    // them into the form the screen draws fastest (premultiplied alpha); the pixels stay the same.
    static void prefetch(const QStringList &paths, bool forScreen = false);
    static int decodes(); // files decoded so far (for tests)
};

} // namespace wf
