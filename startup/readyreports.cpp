#include "startup/readyreports.h"
#include "core/media/mpvplayer.h"

#include <QTextStream>
#include <QTimer>

#include <memory>

namespace wf {

namespace {

void print(const QString &line)
{
    QTextStream(stdout) << line << Qt::endl;
}

} // namespace

bool reportAsked(const char *variable)
{
    return qEnvironmentVariableIntValue(variable) == 1;
}

void reportWhenIdle(const char *variable, QObject *context, std::function<QString()> line)
{
    if (reportAsked(variable))
        QTimer::singleShot(0, context, [line = std::move(line)] { print(line()); });
}

void reportFirstClip(const char *variable, MpvPlayer &player, const QString &line)
{
    if (!reportAsked(variable))
        return;
    auto said = std::make_shared<bool>(false);
    QObject::connect(&player, &MpvPlayer::clipStarted, &player, [said, line] {
        if (!*said) {
            *said = true;
            print(line);
        }
    });
}

} // namespace wf
