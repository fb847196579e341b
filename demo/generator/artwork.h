#pragma once
#include <QImage>
#include <QList>
#include <QString>

#include "core/base/datatree.h"

namespace demo {

// The pictures of the data tree: the right and wrong marks, the ten score digits and the two menu
// icons, drawn here.
bool drawArtwork(const wf::DataTree &tree, QString *error);

// Writes an .ico file holding every image (32-bit with alpha, each at most 256 pixels square).
bool writeIcon(const QString &path, const QList<QImage> &sizes, QString *error);

} // namespace demo
