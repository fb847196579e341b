#include "core/legacyimport.h"

namespace wf {

bool importAccess(const QString &, const QString &, const ImportProgress &, QString *error)
{
    if (error)
        *error = QStringLiteral("Access import is not available yet.");
    return false;
}

} // namespace wf
