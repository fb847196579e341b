/*
 * Keeps the model, the aligned attempt, the accent steps and the input level, and paints them as
 * two lanes. The setters store their part and schedule a repaint; those that change what the
 * picture says also rebuild the accessible description. Both lanes take their horizontal scale
 * from the model's frames and their pitch range from both contours, so a point in one lane can be
 * compared directly with the same place in the other.
 */
#include "trainer/shadowingview.h"

#include "core/accent/morae.h"
#include "ui/skin/skincolours.h"
#include "ui/widgets/pitchcontour.h"

#include <QPainter>

#include <cmath>

namespace wf {

namespace {

constexpr int CaptionWidth = 34; // the lanes' captions on the left

// The first and last voiced frame of a contour; {-1, -1} without one.
std::pair<int, int> voicedSpan(const std::vector<float> &tone)
{
    // Unvoiced frames are NaN. Gaps inside the span are included: NaN, 3, NaN, 4, NaN gives {1,
    // 3}.
    int first = -1, last = -1;
    for (int i = 0; i < int(tone.size()); ++i)
        if (!std::isnan(tone[std::size_t(i)])) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}

// The frames worth showing of a model: its sound with 100 ms around it, the whole clip when silent.
std::pair<std::size_t, std::size_t> shownFrames(const ShadowTrack &model)
{
    constexpr float heard = 0.03f;
    constexpr std::size_t around = 10;
    // These starting values make first >= last hold when no frame is loud enough. An empty model
    // then gives {0, 0}, which paintLane takes as nothing to draw.
    std::size_t first = model.size(), last = 0;
    for (std::size_t i = 0; i < model.size(); ++i)
        if (model.level[i] >= heard) {
            first = std::min(first, i);
            last = i + 1;
        }
    if (first >= last)
        return {0, model.size()};
    // Tested before subtracting because the indices are unsigned and would wrap below 0. With 200
    // frames and sound in frames 5 to 149, last is 150 and the result is {0, 160}.
    return {first > around ? first - around : 0, std::min(model.size(), last + around)};
}

} // namespace

ShadowingView::ShadowingView(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("跟读对比图"));
    // Qt then does not clear the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    describe();
}

// The accent is not reset here; its steps stay until setAccent is called, which startTake does
// right afterwards.
void ShadowingView::clear()
{
    m_model = {};
    m_attempt = {};
    m_falls.clear();
    m_level = -1;
    describe();
    update();
}

void ShadowingView::setModel(const ShadowTrack &model)
{
    m_model = model;
    describe();
    update();
}

void ShadowingView::setAttempt(const ShadowTrack &aligned, const std::vector<FallNote> &falls)
{
    m_attempt = aligned;
    m_falls = falls;
    m_level = -1;
    describe();
    update();
}

void ShadowingView::setAccent(const QString &reading, std::optional<int> type)
{
    m_morae = splitMorae(reading);
    // Emptied first, so an unknown type or one without a pattern leaves no steps from the word
    // before.
    m_high.clear();
    if (type && !m_morae.isEmpty())
        if (const std::optional<AccentPattern> pattern = accentPattern(*type, int(m_morae.size())))
            m_high = pattern->high;
    describe();
    update();
}

bool ShadowingView::showsAccentSteps() const
{
    // One height for each mora is required; describe relies on this when it indexes m_morae by
    // positions in m_high.
    return !m_high.empty() && m_high.size() == std::size_t(m_morae.size());
}

// The description does not mention the level, so it is not rebuilt for each change.
void ShadowingView::setRecordingLevel(float level)
{
    m_level = level;
    update();
}

void ShadowingView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), skincolour::laneCard);
    // At a height of 100 the lanes cover 0 to 49 and 51 to 100, with the dividing line at 50.
    const double half = height() / 2.0;
    paintLane(p, QRectF(0, 0, width(), half - 1), QStringLiteral("示范"), m_model, false);
    paintLane(p, QRectF(0, half + 1, width(), half - 1), QStringLiteral("你的"), m_attempt, true);
    p.setPen(skincolour::waveform);
    p.drawLine(QPointF(0, half), QPointF(width(), half));
}

void ShadowingView::paintLane(QPainter &p, const QRectF &lane, const QString &caption, const ShadowTrack &track,
                              bool attempt)
{
    p.setPen(skincolour::laneText);
    p.drawText(QRectF(lane.left() + 2, lane.top(), CaptionWidth - 4, lane.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
    const QRectF area = lane.adjusted(CaptionWidth, 3, -4, -3);
    // Taken from the model for the attempt's lane too, since the attempt is aligned to the model's
    // frames.
    const auto [begin, end] = shownFrames(m_model);
    if (attempt && m_level >= 0) { // recording: the input's level as a bar
        const QRectF bar(area.left(), area.center().y() - 4, area.width() * std::clamp(double(m_level), 0.0, 1.0), 8);
        p.fillRect(bar, skincolour::attemptContour);
        p.drawText(area, Qt::AlignRight | Qt::AlignTop, QStringLiteral("录音中…"));
        return;
    }
    if (end <= begin || track.size() == 0)
        return;
    ContourScale scale;
    scale.dx = area.width() / double(end - begin);
    // x0 is where frame 0 would lie, possibly left of the area. Showing frames 20 to 120 over 300
    // pixels gives dx 3 and x0 60 pixels left of the edge, which puts frame 20 on it.
    scale.x0 = area.left() - double(begin) * scale.dx;
    fitContourRange(&scale, {&m_model.tone, &m_attempt.tone});
    paintLevels(p, area, scale, track.level, skincolour::waveform);
    // Drawn before the attempt's own contour, which therefore lies on top.
    if (attempt)
        paintContour(p, area, scale, m_model.tone, skincolour::modelContour.lighter(160), 1.5);
    paintContour(p, area, scale, track.tone, attempt ? skincolour::attemptContour : skincolour::modelContour, 2.5);
    if (!attempt && showsAccentSteps()) {
        // The steps stretch over the voiced part only, up to the end of its last frame; a model
        // without voiced frames gets none.
        const auto [first, last] = voicedSpan(m_model.tone);
        if (first >= 0)
            paintAccentSteps(p, area, scale.x(first), scale.x(last + 1), m_morae, m_high, skincolour::accentSteps);
    }
    if (attempt) {
        p.setPen(QPen(skincolour::fallMark, 2));
        for (const FallNote &f : m_falls) {
            const double x = scale.x(f.frame);
            p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            p.drawText(QRectF(x + 2, area.top(), 40, 14), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("↓"));
        }
    }
}

void ShadowingView::describe()
{
    QStringList said;
    said << (hasModel() ? QStringLiteral("示范的音调曲线") : QStringLiteral("还没有示范"));
    // For わ, た, し with low, high, high this says わ低た高し高.
    if (showsAccentSteps())
        said << QStringLiteral("重音的高低：%1").arg([this] {
            QString s;
            for (std::size_t i = 0; i < m_high.size(); ++i)
                s += m_morae[int(i)] + (m_high[i] ? QStringLiteral("高") : QStringLiteral("低"));
            return s;
        }());
    said << (hasAttempt() ? QStringLiteral("你的音调曲线，已按时间对齐") : QStringLiteral("还没有你的录音"));
    if (!m_falls.empty())
        said << QStringLiteral("%1 处下降与示范不同").arg(m_falls.size());
    setAccessibleDescription(said.join(QStringLiteral("；")));
}

} // namespace wf
