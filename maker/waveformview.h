#pragma once
#include <QStringList>
#include <QWidget>
#include <vector>

#include "maker/peaks.h"
#include "ui/skin/skinform.h"

class QScrollBar;

class QPainter;

namespace wf {

class DraftDocument;

// The recording as a waveform with the clip of every row as a pair of marks, the selected row
// highlighted. The peaks come in while the recording decodes. The wheel (or + and -) zooms from
// the whole recording down to 10 ms a pixel, the scroll bar below moves along it. A mark dragged
// with the mouse moves on screen while dragged and reaches the draft as one move on release; a
// click elsewhere selects the row under the pointer and sets the cutting point used by a split.
class WaveformView : public QWidget
{
    Q_OBJECT
public:
    static constexpr double FinestSecondsPerPixel = 0.010;
    static constexpr int GrabPixels = 5; // how near a mark the pointer takes it

    WaveformView(DraftDocument &doc, QWidget *parent = nullptr);
    // The colours its description gives: Color (numbers, cursor, focus), BackColor, WaveColor,
    // StartColor and EndColor (the marks), SelectedColor, RowColor (the clips in turn), GridColor
    // (the zero line) and HintColor (the note of an empty view).
    void setLook(const SkinForm::Look &look);

    void clearPeaks(); // the contour too
    // The recording's pitch (semitones every 10 ms, NaN where unvoiced), drawn over the waveform.
    void setContour(std::vector<float> contour);
    bool hasContour() const { return !m_contour.empty(); }
    // Whether the selected row's accent steps are drawn over its clip (the accent dictionary knows
    // its word with its reading).
    bool showsAccentSteps() const { return !m_accentHigh.empty(); }
    void appendPeaks(const std::vector<Peak> &peaks);
    int peakCount() const { return int(m_peaks.size()); }

    void setSelectedRow(int row);
    int selectedRow() const { return m_selected; }
    double cursorTime() const { return m_cursor; } // -1: none

    double secondsPerPixel() const { return m_spp; }
    double leftTime() const { return m_left; }
    void zoomBy(double factor, double aroundSeconds);
    void zoomToWhole();
    void showTime(double seconds); // scrolls so that the time is in view
    double timeAt(int x) const;
    int xOf(double seconds) const;
    QRect waveRect() const; // the drawn area, above the scroll bar

signals:
    void rowClicked(int row);
    void markDragged(int row, bool end, double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The steps of a paint, back to front.
    void paintClips(QPainter &p, const QRect &area) const;
    void paintWave(QPainter &p, const QRect &area) const;
    void paintPitch(QPainter &p, const QRect &area) const;
    void paintMarks(QPainter &p, const QRect &area) const;
    void paintCursorAndNotes(QPainter &p, const QRect &area) const;
    double totalSeconds() const;
    double coarsestSecondsPerPixel() const;
    void updateScrollBar();
    // The mark under x: its row and whether it is an end mark; row -1 when none is near.
    std::pair<int, bool> markAt(int x) const;
    int rowAt(double seconds) const;

    DraftDocument &m_doc;
    std::vector<Peak> m_peaks;
    QScrollBar *m_scroll;
    int m_selected = -1;
    double m_cursor = -1;
    std::vector<float> m_contour;
    double m_contourLow = 0, m_contourHigh = 0; // semitones at the bottom and the top
    QStringList m_accentMorae;      // the selected row's morae and their high and low steps
    std::vector<bool> m_accentHigh;
    void lookUpAccent();
    double m_spp = 0;  // seconds a pixel; 0: the whole recording
    double m_left = 0; // the time at the left edge
    int m_dragRow = -1;
    bool m_dragEnd = false;
    double m_dragTime = 0;
    struct Inks {
        QColor text, back, wave, start, end, selected, grid, hint;
        QList<QColor> rows;
    } m_inks;
};

} // namespace wf
