#pragma once
#include <QString>

namespace wf {

class DataTree;
class Player;

// A clip mark stored as text, as whole seconds: the nearest integer, halves to the even neighbour
// ("12.5" gives 12, "13.5" gives 14). Text that is not a number gives 0.
int wholeSeconds(const QString &text);

// Plays the clip of recording `sound` from `start` to `end` (whole seconds) on a window's player:
// stop; give the file music/<sound>.mp3; pause when `pauseAfterOpen`; set the position to start;
// give the end mark; play. A recording name that would leave the music folder is not opened: the
// player is given no file, so the clip ends at once and the player reports why.
void playClip(Player &player, const DataTree &tree, const QString &sound, int start, int end, bool pauseAfterOpen);

} // namespace wf
