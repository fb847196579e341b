/*
 * Paints kana readings with their accent, as a line over the high morae or as digits in the text.
 * drawAccentReading() does the painting for two callers: AccentDelegate for item view cells and
 * AccentLabel for a QLabel. Each finds the reading in its text, splits the text around it and asks
 * accentReadingWidth() whether the whole fits; if not, the normal Qt painting takes over. The
 * style lives in the one AccentDisplay, whose styleChanged signal repaints the labels.
 */
#include "ui/widgets/accentmarks.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace wf {

AccentDisplay &AccentDisplay::instance()
{
    static AccentDisplay display;
    return display;
}

void AccentDisplay::setStyle(AccentStyle style)
{
    // Setting the same style again emits nothing, so listeners repaint only for a real change.
    if (style == m_style)
        return;
    m_style = style;
    emit styleChanged();
}

namespace {

// Measuring and drawing both build their string here, so the width a caller checks is the width of
// the text that gets drawn.
QString wholeText(const AccentNotation &n, AccentStyle style, const QString &before, const QString &after)
{
    return before + (style == AccentStyle::Digits ? n.withDigits() : n.reading()) + after;
}

} // namespace

int accentReadingWidth(const QFontMetrics &metrics, const AccentNotation &notation, AccentStyle style,
                       const QString &before, const QString &after)
{
    return metrics.horizontalAdvance(wholeText(notation, style, before, after));
}

void drawAccentReading(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const AccentNotation &notation,
                       AccentStyle style, const QString &before, const QString &after)
{
    const QFontMetricsF fm(painter.font());
    const QString text = wholeText(notation, style, before, after);
    const qreal width = fm.horizontalAdvance(text);
    qreal x = rect.left();
    // QRect::right() is left + width - 1, hence the + 1 for right alignment: left 0, width 100 and
    // a text of 30 give x = 70. Without either flag the text stays at the left edge.
    if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    else if (alignment & Qt::AlignRight)
        x = rect.right() + 1 - width;
    // drawText() wants the baseline, so the ascent is added to the centred top: a rect 30 high
    // with a font height of 20 and ascent of 16 gives 5 + 16 = 21.
    qreal baseline = rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
    // These rects are relative to the baseline, so kana.top() is negative for ink above it. The
    // kana are measured alone so that a taller bracket around them does not lift the line.
    const QRectF ink = fm.tightBoundingRect(text), kana = fm.tightBoundingRect(notation.reading());
    // Whole pixels, at least one: a font height of 20 gives 1, a height of 40 gives 2.5, rounded
    // to 3.
    const qreal pen = std::max<qreal>(1.0, std::round(fm.height() / 16.0));
    const qreal gap = std::max<qreal>(1.0, fm.height() / 14.0);
    if (style == AccentStyle::Line) {
        // A low box (a list's row): the text moves down, as far as the room under it allows, so
        // that the line keeps its gap above the kana.
        const qreal wanted = rect.top() + pen + gap - (baseline + kana.top());
        // Negative when the ink already reaches below the rect; the max with 0 then leaves the
        // text where it is instead of moving it up.
        const qreal room = rect.bottom() - (baseline + ink.bottom());
        if (wanted > 0)
            baseline += std::max<qreal>(0, std::min(wanted, room));
    }
    painter.drawText(QPointF(x, baseline), text);
    if (style != AccentStyle::Line)
        return;

    // The line runs just above the kana's ink, never above the rect; the drop mark reaches half
    // way down the kana.
    const qreal top = std::max(rect.top() + pen / 2, baseline + kana.top() - gap - pen / 2);
    // top is the middle of the pen stroke. Kana reaching 14 above the baseline get a drop mark 7
    // long; very small ones still get 3.
    const qreal drop = top + std::max<qreal>(3.0, -kana.top() * 0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen line(painter.pen().color(), pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(line);
    // Positions come from adding up the segments' advances, so the segments must spell the reading
    // in order for the line to sit over the right kana.
    qreal at = x + fm.horizontalAdvance(before);
    QPainterPath path;
    // True while a line runs into the current segment: neighbouring high morae extend one line,
    // and a low mora or a drop ends it.
    bool open = false;
    for (const AccentSegment &s : notation.segments) {
        const qreal next = at + fm.horizontalAdvance(s.text);
        if (s.mora && s.high) {
            if (!open)
                path.moveTo(at + pen, top);
            // Before a drop the line stops half a pen short, so the vertical stroke's right edge
            // ends exactly at the segment's end.
            path.lineTo(next - (s.dropAfter ? pen / 2 : 0), top);
            open = true;
        } else {
            open = false;
        }
        if (s.dropAfter) {
            if (!open)
                path.moveTo(next - pen / 2, top);
            path.lineTo(next - pen / 2, drop);
            open = false;
        }
        at = next;
    }
    painter.drawPath(path);
    painter.restore();
}

std::optional<AccentNotation> cellAccent(const QModelIndex &index)
{
    const QVariant type = index.data(AccentTypeRole);
    // Only a missing type role means no accent here; a type of 0 is valid data.
    if (!type.isValid())
        return std::nullopt;
    return accentNotation(index.data(AccentReadingRole).toString(), type.toInt());
}

AccentDelegate::AccentDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void AccentDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<AccentNotation> notation = cellAccent(index);
    // Work on a copy: the fallback below hands the untouched option to the base class.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    const qsizetype at = notation ? text.indexOf(notation->reading()) : -1;
    const AccentStyle style = AccentDisplay::instance().style();
    const QWidget *widget = opt.widget;
    QStyle *qstyle = widget ? widget->style() : QApplication::style();
    // Taken before opt.text is cleared, since the style works out the text's place from the text.
    const QRect textRect = qstyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const QString before = text.left(at), after = at < 0 ? QString() : text.mid(at + notation->reading().size());
    // The test on at comes first because notation may be empty, and it is dereferenced only once a
    // reading was found.
    if (at < 0 || accentReadingWidth(opt.fontMetrics, *notation, style, before, after) > textRect.width() - 4) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // With no text the style still draws background, selection and focus, and the reading is then
    // painted on top.
    opt.text.clear();
    qstyle->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                      selected ? QPalette::HighlightedText : QPalette::Text));
    // Text margins as the style keeps them for an item's text.
    const int margin = qstyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    drawAccentReading(*painter, textRect.adjusted(margin, 0, -margin, 0), opt.displayAlignment, *notation, style, before, after);
    painter->restore();
}

AccentLabel::AccentLabel(QLabel *label)
    : QObject(label)
    , m_label(label)
{
    label->installEventFilter(this);
    connect(&AccentDisplay::instance(), &AccentDisplay::styleChanged, label, qOverload<>(&QWidget::update));
}

void AccentLabel::setReading(const QString &reading, std::optional<int> type)
{
    m_notation = accentNotation(reading, type);
    updateName();
    m_label->update();
}

void AccentLabel::updateName()
{
    // Runs only from setReading(), so the label's text has to be set before the reading. An empty
    // name lets screen readers use the label's own text.
    m_label->setAccessibleName(m_notation && m_label->text().contains(m_notation->reading())
                                   ? m_label->text() + QLatin1Char(' ') + m_notation->name
                                   : QString());
}

bool AccentLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_label)
        return false;
    // Returning true keeps the label from painting itself, so the whole text is drawn here;
    // returning false leaves the painting to the label.
    if (event->type() == QEvent::Paint && m_notation) {
        const QString text = m_label->text();
        const qsizetype at = text.indexOf(m_notation->reading());
        const AccentStyle style = AccentDisplay::instance().style();
        const QRect rect = m_label->contentsRect();
        const QString before = text.left(at), after = at < 0 ? QString() : text.mid(at + m_notation->reading().size());
        if (at < 0 || m_label->textFormat() == Qt::RichText
            || accentReadingWidth(m_label->fontMetrics(), *m_notation, style, before, after) > rect.width())
            return false;
        QPainter p(m_label);
        p.setFont(m_label->font());
        p.setPen(m_label->palette().color(m_label->isEnabled() ? QPalette::Normal : QPalette::Disabled, m_label->foregroundRole()));
        drawAccentReading(p, rect, m_label->alignment(), *m_notation, style, before, after);
        return true;
    }
    return false;
}

} // namespace wf
