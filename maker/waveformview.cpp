#include "maker/waveformview.h"
#include "ui/skin/skincolours.h"
#include "ui/widgets/pitchcontour.h"
#include "core/accent/morae.h"
#include "core/pitch/accentdictionary.h"
#include "maker/draftdocument.h"
#include "core/maker/draftedits.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace wf {
namespace {

constexpr int ScrollHeight = 14;

} // namespace

WaveformView::WaveformView(DraftDocument &doc, QWidget *parent)
    : QWidget(parent)
    , m_doc(doc)
    , m_scroll(new QScrollBar(Qt::Horizontal, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("录音波形"));
    setToolTip(QStringLiteral("滚轮或 +/- 缩放，拖动标记调整开始和结束；单击选择一行"));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_left = value * (m_spp > 0 ? m_spp : coarsestSecondsPerPixel());
        update();
    });
    connect(&doc, &DraftDocument::rowsReset, this, [this] { update(); });
    connect(&doc, &DraftDocument::rowChanged, this, [this] { update(); });
}

double WaveformView::totalSeconds() const
{
    const double peaks = double(m_peaks.size()) / PeakBuilder::BinsPerSecond;
    return std::max(m_doc.duration(), peaks);
}

QRect WaveformView::waveRect() const
{
    return QRect(0, 0, width(), std::max(0, height() - ScrollHeight));
}

double WaveformView::coarsestSecondsPerPixel() const
{
    return std::max(FinestSecondsPerPixel, totalSeconds() / std::max(1, width()));
}

double WaveformView::timeAt(int x) const
{
    return m_left + x * (m_spp > 0 ? m_spp : coarsestSecondsPerPixel());
}

int WaveformView::xOf(double seconds) const
{
    return int(std::lround((seconds - m_left) / (m_spp > 0 ? m_spp : coarsestSecondsPerPixel())));
}

void WaveformView::clearPeaks()
{
    m_peaks.clear();
    m_contour.clear();
    m_spp = 0;
    m_left = 0;
    m_cursor = -1;
    updateScrollBar();
    update();
}

void WaveformView::appendPeaks(const std::vector<Peak> &peaks)
{
    m_peaks.insert(m_peaks.end(), peaks.begin(), peaks.end());
    updateScrollBar();
    update();
}

void WaveformView::setSelectedRow(int row)
{
    if (row == m_selected)
        return;
    m_selected = row;
    if (row >= 0 && row < m_doc.rowCount() && m_doc.rows()[size_t(row)].start >= 0)
        showTime(m_doc.rows()[size_t(row)].start);
    lookUpAccent();
    update();
}

// The accent dictionary's steps for the selected row's word, opened when first needed.
void WaveformView::lookUpAccent()
{
    m_accentMorae.clear();
    m_accentHigh.clear();
    if (m_contour.empty() || m_selected < 0 || m_selected >= m_doc.rowCount())
        return;
    static const std::unique_ptr<AccentDictionary> dictionary = std::make_unique<AccentDictionary>();
    const DraftRow &row = m_doc.rows()[size_t(m_selected)];
    if (!dictionary->available() || row.jp.isEmpty())
        return;
    const WordAccent accent = dictionary->lookup(row.jp, row.fy);
    const QStringList morae = splitMorae(accent.reading);
    if (!accent.type || morae.isEmpty())
        return;
    if (const std::optional<AccentPattern> pattern = accentPattern(*accent.type, int(morae.size()))) {
        m_accentMorae = morae;
        m_accentHigh = pattern->high;
    }
}

void WaveformView::zoomBy(double factor, double aroundSeconds)
{
    const double coarse = coarsestSecondsPerPixel();
    const double now = m_spp > 0 ? m_spp : coarse;
    const double next = std::clamp(now * factor, FinestSecondsPerPixel, coarse);
    const double anchorX = (aroundSeconds - m_left) / now;
    m_spp = next >= coarse ? 0 : next;
    m_left = std::max(0.0, aroundSeconds - anchorX * next);
    updateScrollBar();
    update();
}

void WaveformView::zoomToWhole()
{
    m_spp = 0;
    m_left = 0;
    updateScrollBar();
    update();
}

void WaveformView::showTime(double seconds)
{
    const double spp = m_spp > 0 ? m_spp : coarsestSecondsPerPixel();
    const double span = width() * spp;
    if (seconds < m_left || seconds > m_left + span * 0.9) {
        m_left = std::max(0.0, seconds - span * 0.2);
        updateScrollBar();
        update();
    }
}

void WaveformView::updateScrollBar()
{
    const double spp = m_spp > 0 ? m_spp : coarsestSecondsPerPixel();
    const int total = int(std::ceil(totalSeconds() / spp));
    const int maximum = std::max(0, total - width());
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, maximum);
    m_scroll->setPageStep(std::max(1, width()));
    m_scroll->setSingleStep(std::max(1, width() / 20));
    m_left = std::min(m_left, maximum * spp);
    m_scroll->setValue(int(std::lround(m_left / spp)));
    m_scroll->setVisible(maximum > 0);
}

void WaveformView::resizeEvent(QResizeEvent *)
{
    m_scroll->setGeometry(0, height() - ScrollHeight, width(), ScrollHeight);
    updateScrollBar();
}

int WaveformView::rowAt(double seconds) const
{
    const auto &rows = m_doc.rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].start >= 0 && seconds >= rows[i].start && seconds <= rows[i].end)
            return int(i);
    return -1;
}

std::pair<int, bool> WaveformView::markAt(int x) const
{
    // The selected row's marks come first: where two rows touch, the one being worked on is taken.
    const auto &rows = m_doc.rows();
    std::vector<int> order;
    if (m_selected >= 0 && m_selected < int(rows.size()))
        order.push_back(m_selected);
    for (int i = 0; i < int(rows.size()); ++i)
        if (i != m_selected)
            order.push_back(i);
    int best = -1;
    bool bestEnd = false;
    int bestDistance = GrabPixels + 1;
    for (int i : order) {
        const DraftRow &r = rows[size_t(i)];
        if (r.start < 0)
            continue;
        for (bool end : {false, true}) {
            const int d = std::abs(xOf(end ? r.end : r.start) - x);
            if (d < bestDistance) {
                best = i;
                bestEnd = end;
                bestDistance = d;
            }
        }
    }
    return {best, bestEnd};
}

void WaveformView::setLook(const SkinForm::Look &look)
{
    m_inks.text = look.colour();
    m_inks.back = look.colour(QStringLiteral("BackColor"));
    m_inks.wave = look.colour(QStringLiteral("WaveColor"));
    m_inks.start = look.colour(QStringLiteral("StartColor"));
    m_inks.end = look.colour(QStringLiteral("EndColor"));
    m_inks.selected = look.colour(QStringLiteral("SelectedColor"));
    m_inks.rows = look.colours(QStringLiteral("RowColor"));
    m_inks.grid = look.colour(QStringLiteral("GridColor"));
    m_inks.hint = look.colour(QStringLiteral("HintColor"));
    update();
}

void WaveformView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = waveRect();
    p.fillRect(area, m_inks.back);
    paintClips(p, area);
    paintWave(p, area);
    paintPitch(p, area);
    paintMarks(p, area);
    paintCursorAndNotes(p, area);
}

// Clips behind the wave: every row lightly, the selected one stronger.
void WaveformView::paintClips(QPainter &p, const QRect &area) const
{
    const auto &rows = m_doc.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const DraftRow &r = rows[i];
        if (r.start < 0)
            continue;
        const int x0 = xOf(r.start), x1 = xOf(r.end);
        if (x1 < 0 || x0 > width())
            continue;
        const bool selected = int(i) == m_selected;
        p.fillRect(QRect(QPoint(x0, area.top()), QPoint(x1, area.bottom())),
                   selected || m_inks.rows.isEmpty() ? m_inks.selected : m_inks.rows[qsizetype(i) % m_inks.rows.size()]);
    }
}

// The wave: the bins under each pixel column, and the zero line.
void WaveformView::paintWave(QPainter &p, const QRect &area) const
{
    const double spp = m_spp > 0 ? m_spp : coarsestSecondsPerPixel();
    const double mid = area.center().y() + 0.5;
    const double half = area.height() / 2.0 - 4;
    p.setPen(m_inks.wave);
    const double binsPerPixel = spp * PeakBuilder::BinsPerSecond;
    for (int x = 0; x < area.width(); ++x) {
        const double t = m_left + x * spp;
        const size_t from = size_t(std::max(0.0, t * PeakBuilder::BinsPerSecond));
        const size_t to = std::min(m_peaks.size(), size_t(std::max(1.0, (t * PeakBuilder::BinsPerSecond) + binsPerPixel)));
        if (from >= m_peaks.size())
            break;
        float lo = 0, hi = 0;
        for (size_t b = from; b < std::max(to, from + 1); ++b) {
            lo = std::min(lo, m_peaks[b].low);
            hi = std::max(hi, m_peaks[b].high);
        }
        p.drawLine(QPointF(x + 0.5, mid - hi * half), QPointF(x + 0.5, mid - lo * half));
    }
    p.setPen(m_inks.grid);
    p.drawLine(QPointF(0, mid), QPointF(area.width(), mid));
}

void WaveformView::setContour(std::vector<float> contour)
{
    m_contour = std::move(contour);
    lookUpAccent();
    // The range of the voice: its 2nd to 98th percentile, with room above and below.
    std::vector<float> voiced;
    for (const float t : m_contour)
        if (!std::isnan(t))
            voiced.push_back(t);
    if (!voiced.empty()) {
        std::sort(voiced.begin(), voiced.end());
        m_contourLow = voiced[voiced.size() * 2 / 100] - 2;
        m_contourHigh = voiced[voiced.size() * 98 / 100] + 2;
    }
    update();
}

// The pitch over the wave, in semitones, voiced parts only; thinned to about two frames a pixel
// when the view is zoomed out.
void WaveformView::paintPitch(QPainter &p, const QRect &area) const
{
    if (m_contour.empty() || m_contourHigh <= m_contourLow)
        return;
    const double spp = m_spp > 0 ? m_spp : coarsestSecondsPerPixel();
    const std::size_t every = std::max<std::size_t>(1, std::size_t(spp / 0.010 / 2));
    std::vector<float> shown;
    shown.reserve(m_contour.size() / every + 1);
    for (std::size_t i = 0; i < m_contour.size(); i += every)
        shown.push_back(m_contour[i]);
    ContourScale scale;
    scale.dx = 0.010 * double(every) / spp;
    scale.x0 = area.left() - m_left / spp;
    scale.low = m_contourLow;
    scale.high = m_contourHigh;
    paintContour(p, QRectF(area).adjusted(0, 6, 0, -6), scale, shown, skincolour::modelContour, 1.6);
    if (m_accentHigh.empty() || m_selected < 0 || m_selected >= m_doc.rowCount())
        return;
    // The selected row's steps over the voiced part of its clip.
    const DraftRow &row = m_doc.rows()[size_t(m_selected)];
    int first = -1, last = -1;
    for (int i = std::max(0, int(row.start / 0.010)); i < std::min(int(m_contour.size()), int(row.end / 0.010)); ++i)
        if (!std::isnan(m_contour[std::size_t(i)])) {
            first = first < 0 ? i : first;
            last = i;
        }
    if (first >= 0)
        paintAccentSteps(p, QRectF(area).adjusted(0, 4, 0, -area.height() / 2), xOf(first * 0.010), xOf((last + 1) * 0.010),
                         m_accentMorae, m_accentHigh, skincolour::accentSteps);
}

// The marks: a line with a small flag at the top, the row's number beside its start.
void WaveformView::paintMarks(QPainter &p, const QRect &area) const
{
    const auto &rows = m_doc.rows();
    p.setFont(QFont(font().family(), 8));
    for (size_t i = 0; i < rows.size(); ++i) {
        DraftRow r = rows[i];
        if (r.start < 0)
            continue;
        if (int(i) == m_dragRow)
            (m_dragEnd ? r.end : r.start) = m_dragTime;
        const bool selected = int(i) == m_selected;
        for (bool end : {false, true}) {
            const int x = xOf(end ? r.end : r.start);
            if (x < -GrabPixels || x > width() + GrabPixels)
                continue;
            const QColor ink = end ? m_inks.end : m_inks.start;
            p.setPen(QPen(ink, selected ? 2 : 1));
            p.drawLine(x, area.top(), x, area.bottom());
            const QPolygon flag({QPoint(x, area.top()), QPoint(end ? x - 7 : x + 7, area.top() + 4), QPoint(x, area.top() + 8)});
            p.setBrush(ink);
            p.drawPolygon(flag);
            if (!end) {
                p.setPen(m_inks.text);
                p.drawText(QPoint(x + 3, area.bottom() - 3), QString::number(i + 1));
            }
        }
    }
}

// The play cursor, the note of an empty view and the focus mark.
void WaveformView::paintCursorAndNotes(QPainter &p, const QRect &area) const
{
    if (m_cursor >= 0) {
        p.setPen(QPen(m_inks.text, 1, Qt::DashLine));
        const int x = xOf(m_cursor);
        p.drawLine(x, area.top(), x, area.bottom());
    }
    if (m_peaks.empty()) {
        p.setPen(m_inks.hint);
        p.drawText(area, Qt::AlignCenter, QStringLiteral("打开录音后，这里显示它的波形"));
    }
    if (hasFocus()) {
        p.setPen(QPen(m_inks.text, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

void WaveformView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        m_scroll->setValue(m_scroll->value() - steps * m_scroll->singleStep());
    } else {
        zoomBy(std::pow(0.5, steps), timeAt(int(event->position().x())));
    }
    event->accept();
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const int x = int(event->position().x());
    const auto [row, end] = markAt(x);
    if (row >= 0) {
        m_dragRow = row;
        m_dragEnd = end;
        const DraftRow &r = m_doc.rows()[size_t(row)];
        m_dragTime = end ? r.end : r.start;
        if (row != m_selected)
            emit rowClicked(row);
        return;
    }
    m_cursor = std::max(0.0, timeAt(x));
    const int under = rowAt(m_cursor);
    if (under >= 0)
        emit rowClicked(under);
    update();
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    if (m_dragRow >= 0) {
        const auto &rows = m_doc.rows();
        m_dragTime = m_dragEnd ? draftedits::clampEnd(rows, m_dragRow, timeAt(x), m_doc.duration())
                               : draftedits::clampStart(rows, m_dragRow, timeAt(x), m_doc.duration());
        update();
        return;
    }
    setCursor(markAt(x).first >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void WaveformView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_dragRow < 0)
        return;
    const int row = m_dragRow;
    m_dragRow = -1;
    const DraftRow &r = m_doc.rows()[size_t(row)];
    if (m_dragTime != (m_dragEnd ? r.end : r.start))
        emit markDragged(row, m_dragEnd, m_dragTime);
    update();
}

} // namespace wf
