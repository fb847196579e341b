#pragma once
#include <QColor>
#include <QRectF>
#include <QStringList>
#include <vector>

class QPainter;

namespace wf {

// Drawing pitch over a waveform, as follow-reading's shadowing and the course maker show it.
// Frames are 10 ms apart; frame i lies at x = x0 + i * dx.
struct ContourScale
{
    double x0 = 0, dx = 1;      // pixels
    double low = -6, high = 6;  // semitones at the bottom and the top of the area
    double x(double frame) const { return x0 + frame * dx; }
};

// The semitone range that holds the voiced frames of every contour given (NaN: unvoiced), with a
// margin, at least `span` semitones wide.
void fitContourRange(ContourScale *scale, const std::vector<const std::vector<float> *> &contours, double span = 8);

// A pitch contour in `area`: a line through the voiced frames, broken where the voice stops.
void paintContour(QPainter &p, const QRectF &area, const ContourScale &scale, const std::vector<float> &tone,
                  const QColor &colour, double width);

// A waveform as mirrored bars of each frame's level (0 to 1) about the middle of `area`.
void paintLevels(QPainter &p, const QRectF &area, const ContourScale &scale, const std::vector<float> &level,
                 const QColor &colour);

// The accent's expected steps: a line high over the high morae and low under the low ones, the morae
// spread evenly from x `from` to `to`, each mora's kana under its step.
void paintAccentSteps(QPainter &p, const QRectF &area, double from, double to, const QStringList &morae,
                      const std::vector<bool> &high, const QColor &colour);

} // namespace wf
