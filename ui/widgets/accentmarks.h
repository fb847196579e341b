#pragma once
#include <QObject>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

#include "core/accent/notation.h"

class QLabel;
class QPainter;

namespace wf {

// How this program draws accents: the learner's choice, read from the settings at start and
// changed by the settings window; the windows that show accents repaint when it changes.
class AccentDisplay : public QObject
{
    Q_OBJECT
public:
    static AccentDisplay &instance();
    AccentStyle style() const { return m_style; }
    void setStyle(AccentStyle style);

signals:
    void styleChanged();

private:
    AccentStyle m_style = AccentStyle::Line;
};

// Draws `before` + the reading + `after` on one line in the painter's font and pen, the reading
// with its accent as `style` says: a line over the high morae and a drop mark after the nucleus,
// or the superscript digits after the reading. The text is centred vertically in `rect` and placed
// across it by `alignment`; the line stays inside `rect`.
void drawAccentReading(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const AccentNotation &notation,
                       AccentStyle style, const QString &before = {}, const QString &after = {});
// The width that takes in the painter's font.
int accentReadingWidth(const QFontMetrics &metrics, const AccentNotation &notation, AccentStyle style,
                       const QString &before = {}, const QString &after = {});

// The roles of a model's reading cell that carries an accent: the reading (kana, part of the
// cell's text) and its accent type (int). A cell without them is drawn as usual.
constexpr int AccentReadingRole = Qt::UserRole + 40;
constexpr int AccentTypeRole = Qt::UserRole + 41;

// Draws the reading cells of a list or table with their accent (the rest of the cell's text as it
// is): selection, focus and colours as the view's style draws them.
class AccentDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit AccentDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The notation of a cell's reading, when it has one (the two roles above).
std::optional<AccentNotation> cellAccent(const QModelIndex &index);

// Draws a label's reading with its accent: the label keeps its text (whose part the reading is),
// font, colour and alignment, and paints the notation over its own text; its accessible name
// then says the type ("【はし】 尾高型 2"). A text that does not hold the reading whole (cut to
// fit) is painted as the label paints it.
class AccentLabel : public QObject
{
    Q_OBJECT
public:
    explicit AccentLabel(QLabel *label); // a child of the label
    // The reading within the label's text and its type; none shows the label as it is.
    void setReading(const QString &reading, std::optional<int> type);
    const std::optional<AccentNotation> &notation() const { return m_notation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateName();

    QLabel *m_label;
    std::optional<AccentNotation> m_notation;
};

} // namespace wf
