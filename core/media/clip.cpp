#include "core/media/clip.h"
#include "core/base/datatree.h"
#include "core/media/player.h"

#include <cmath>
#include <limits>

namespace wf {

int wholeSeconds(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0;
    const double r = std::nearbyint(v); // the default rounding mode: halves to even
    if (r > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(r);
}

void playClip(Player &player, const DataTree &tree, const QString &sound, int start, int end, bool pauseAfterOpen)
{
    player.stop();
    player.open(tree.recording(sound).value_or(QString()));
    if (pauseAfterOpen)
        player.pause();
    player.setPosition(start);
    player.setEndMark(end);
    player.play();
}

} // namespace wf
