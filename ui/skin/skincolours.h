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

// Pitch contours over waveforms (follow-reading's shadowing and the course maker): the model's
// contour, the learner's, the waveform under them, the accent's expected steps and the mark of a
// fall the model does not make.
inline const QColor waveform(0xA9, 0xC4, 0xC6);
inline const QColor modelContour(0x1F, 0x5F, 0x8B);
inline const QColor attemptContour(0xD0, 0x6A, 0x1E);
inline const QColor accentSteps(0x6A, 0x8E, 0x3A);
inline const QColor fallMark(0xC0, 0x20, 0x20);
inline const QColor laneCard(0xFA, 0xFB, 0xF6);
inline const QColor laneText(0x5A, 0x70, 0x80);

} // namespace wf::skincolour
