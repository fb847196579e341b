// The accent drawn over a reading: the line runs over the high morae only, the drop mark stands at
// the end of the nucleus, nothing is drawn above the reading in the digit form, and the whole stays
// inside its box, at the trainer's and at the strip's size.
#include "ui/widgets/accentmarks.h"
#include "ui/widgets/fonts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace wf;

Q_DECLARE_METATYPE(std::optional<int>)

namespace {

struct Drawn
{
    QImage image;
    QRectF ink;   // the reading's glyphs, in the image
    QList<qreal> edges; // x where each mora begins, and where the last ends
};

Drawn draw(const QString &reading, int type, AccentStyle style, double points, int height)
{
    Drawn d;
    d.image = QImage(240, height, QImage::Format_RGB32);
    d.image.fill(Qt::white);
    QPainter p(&d.image);
    const QFont font = cjkFont(QStringLiteral("仿宋_GB2312"), points, true);
    p.setFont(font);
    p.setPen(Qt::black);
    const std::optional<AccentNotation> n = accentNotation(reading, type);
    const QRect box(4, 0, 232, height);
    drawAccentReading(p, box, Qt::AlignLeft | Qt::AlignVCenter, *n, style);
    const QFontMetricsF fm(font);
    const qreal baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
    d.ink = fm.tightBoundingRect(reading).translated(box.left(), baseline);
    qreal x = box.left();
    for (const AccentSegment &s : n->segments) {
        d.edges << x;
        x += fm.horizontalAdvance(s.text);
    }
    d.edges << x;
    return d;
}

// Dark pixels above the glyphs between two x positions (a little inside them).
int darkAbove(const Drawn &d, qreal from, qreal to)
{
    int dark = 0;
    for (int y = 0; y < int(d.ink.top()) - 1; ++y)
        for (int x = int(from) + 3; x < int(to) - 3; ++x)
            dark += qGray(d.image.pixel(x, y)) < 128;
    return dark;
}

} // namespace

class TestAccentMarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutes(); }

    // "H" where the line runs over a mora, "L" where it does not.
    void lineOverTheHighMorae_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("pitch");
        QTest::newRow("箸 in the trainer's strip") << u"はし"_qs << 1 << 18.0 << 34 << u"HL"_qs;
        QTest::newRow("端 at the mini reader's size") << u"はし"_qs << 0 << 14.25 << 24 << u"LH"_qs;
        QTest::newRow("先生 in the word list") << u"せんせい"_qs << 3 << 12.0 << 24 << u"LHHL"_qs;
    }
    void lineOverTheHighMorae()
    {
        QFETCH(QString, reading);
        QFETCH(int, type);
        QFETCH(double, points);
        QFETCH(int, height);
        QFETCH(QString, pitch);
        const Drawn d = draw(reading, type, AccentStyle::Line, points, height);
        QVERIFY2(d.ink.top() >= 3, "room for the line above the glyphs");
        QString seen;
        for (int i = 0; i + 1 < d.edges.size(); ++i)
            seen += darkAbove(d, d.edges[i], d.edges[i + 1]) > 0 ? u'H' : u'L';
        QCOMPARE(seen, pitch);
    }

    // The drop mark: a stroke down from the line at the end of the nucleus (橋: after the last mora).
    void dropMarkAtTheNucleus()
    {
        const Drawn d = draw(u"はし"_qs, 2, AccentStyle::Line, 18, 34);
        const int x = int(d.edges.last()) - 1;
        int down = 0;
        for (int y = 0; y < int(d.ink.bottom()); ++y)
            down += qGray(d.image.pixel(x, y)) < 128 || qGray(d.image.pixel(x - 1, y)) < 128;
        QVERIFY2(down >= 4, qPrintable(QString::number(down)));
        // 端 (flat) has no drop there.
        const Drawn flat = draw(u"はし"_qs, 0, AccentStyle::Line, 18, 34);
        int flatDown = 0;
        for (int y = int(flat.ink.top()); y < int(flat.ink.bottom()); ++y)
            flatDown += qGray(flat.image.pixel(int(flat.edges.last()) + 1, y)) < 128;
        QCOMPARE(flatDown, 0);
    }

    // The digit form: nothing over the reading, the digits after it.
    void digitsInsteadOfTheLine()
    {
        const Drawn d = draw(u"はし"_qs, 2, AccentStyle::Digits, 18, 34);
        QCOMPARE(darkAbove(d, d.edges.first(), d.edges.last()), 0);
        int after = 0;
        for (int y = 0; y < d.image.height(); ++y)
            for (int x = int(d.edges.last()) + 1; x < int(d.edges.last()) + 14; ++x)
                after += qGray(d.image.pixel(x, y)) < 128;
        QVERIFY(after > 0);
        const QFontMetrics fm(cjkFont(QStringLiteral("仿宋_GB2312"), 18, true));
        const AccentNotation n = *accentNotation(u"はし"_qs, 2);
        QCOMPARE(accentReadingWidth(fm, n, AccentStyle::Digits, u"【"_qs, u"】"_qs), fm.horizontalAdvance(u"【はし²】"_qs));
        QCOMPARE(accentReadingWidth(fm, n, AccentStyle::Line), fm.horizontalAdvance(u"はし"_qs));
    }
};

QTEST_MAIN(TestAccentMarks)
#include "tst_accentmarks.moc"
