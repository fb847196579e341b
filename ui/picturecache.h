#pragma once
#include <QImage>
#include <QString>

namespace wf {

// Skin pictures, decoded once per process: every window and button asking for the same file gets
// the same (implicitly shared) image. A file is decoded again only when it changed on disk (the
// skin editor saves into the skin folder). For the interface thread only.
class PictureCache
{
public:
    // The picture at `path`; a null image when it cannot be read, with the reader's reason in *error.
    static QImage image(const QString &path, QString *error = nullptr);
    static int decodes(); // files decoded so far (for tests)
};

} // namespace wf
