#pragma once
#include <QColor>

// Colours of the skin pictures: the skin generator paints them. The descriptions give the controls
// on them the same colours as BackColor (a test compares them with the built pictures); the windows
// use the key colour for their see-through pixels.
namespace wf::skincolour {

// Pixels of a background in this colour are outside the window: the windows mask them away.
inline const QColor key(255, 0, 255);
// The band of option check boxes at the top of the practice and dictation panels.
inline const QColor optionBand(132, 149, 229);
// The light cards of the panels: the dictation's hint switches and the counters.
inline const QColor lightCard(0xEE, 0xF4, 0xF2);
// The game panel's prompt strip and the card of its shuffle box.
inline const QColor gameBoard(Qt::black);
// Under the course maker's rows whose place in the recording is doubtful.
inline const QColor doubtfulRow(0xFF, 0xE2, 0xB8);

} // namespace wf::skincolour
