#pragma once
#include <QByteArray>
#include <QString>
#include <cstdio>

namespace wf {

// How core tells a caller that something failed. A function that can fail returns bool, or
// std::optional of the value it gives, and on failure puts a message a window can show into its
// last parameter `QString *error`, which may be null; *error is written only on failure. Objects
// keep no last error, and no count or index says a failure by -1. Trouble found later, away from
// any call (a clip that cannot play, libmpv missing), comes as the signal problem(message) or as
// problem() of the object that met it; a text conversion with no message to give takes Qt's
// `bool *ok`.
inline bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// How core and the start of both programs write to standard error: one line, in UTF-8, at once.
inline void printError(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace wf
