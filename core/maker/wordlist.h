#pragma once
#include <QString>
#include <vector>

#include "core/maker/coursedraft.h"

namespace wf {

// A word list without times: TSV/CSV or one word a line (UTF-8 with or without BOM, or GBK),
// columns Japanese, reading, meaning; or a KVTML 2 file. Rows have no marks (-1). Lines may end in
// LF, CRLF or a lone CR. False with *error, naming the line, on a field over MaxFieldChars or a CSV
// quote that is never closed.
bool readWordList(const QString &path, std::vector<DraftRow> *rows, QString *error);

} // namespace wf
