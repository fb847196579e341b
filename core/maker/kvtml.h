#pragma once
#include <QString>
#include <vector>

#include "core/maker/coursedraft.h"

namespace wf {

// The words of a KVTML 2 file's text (read from `path`, which messages name): the Japanese from
// the identifier whose name or locale says Japanese (else the first), the meaning from one that
// says Chinese (else another), the reading from one that says kana or reading, else the Japanese
// translation's pronunciation. False with *error on a broken file, another version, no
// identifiers, elements nested too deep, no words or a field over MaxFieldChars.
bool readKvtml(const QString &path, const QString &text, std::vector<DraftRow> *rows, QString *error);

} // namespace wf
