/*
 * Drives a ButtonEx with simulated mouse moves, presses and keys, and checks the signals it emits,
 * the face it shows and the drawn state it reports. The mouse tests build a Scene, whose
 * connections append signal names to one list, so the order of signals can be read from it. Mouse
 * input enters at the native window, which leaves Qt to choose between the button and the widget
 * beneath; the key test sends keys to the button and lets a KeySink parent collect those it
 * ignores. A slot with a _data partner runs once per row, with a fresh button each time.
 */
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "ui/widgets/buttonex.h"

using wf::ButtonEx;

namespace {

// A 60 x 40 face: a filled ellipse on the key colour (pure blue), so its corners are transparent.
QImage face(const QColor &color)
{
    // The painter does not antialias by default, so each pixel is either exactly the key colour or
    // exactly the given colour. A blended rim would be neither, and would blur where the shape
    // ends.
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRect(0, 0, 60, 40));
    return img;
}

// Counts the presses that get past the button. It fills the window and is created before the
// button, so as the older sibling it lies below it.
class Beneath : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A window with a widget beneath a skinned button at (50,30), 60 x 40.
struct Scene {
    // Owns the two widgets created below through the parent link; it must be declared before them,
    // because their initialisers use it.
    QWidget window;
    Beneath *beneath = new Beneath(&window);
    ButtonEx *button = new ButtonEx(&window);
    QImage up = face(Qt::green), over = face(Qt::yellow), disabled = face(Qt::gray);
    QStringList events;

    Scene()
    {
        window.resize(200, 120);
        beneath->setGeometry(0, 0, 200, 120);
        button->setAppearance(2);
        button->setCaption(QString());
        button->setSkinUp(up);
        button->setSkinOver(over);
        button->setSkinDisabled(disabled);
        // No size is given here: the 60 x 40 has to come from the face.
        button->move(50, 30);
        // The pairs in the list must have one type, so only signals of the same signature can
        // share this loop. The slots take no parameters, so whatever a signal carries is dropped
        // and only its name is kept.
        for (auto [signal, name] : {std::pair{&ButtonEx::MouseEnter, "MouseEnter"},
                                    std::pair{&ButtonEx::MouseExit, "MouseExit"},
                                    std::pair{&ButtonEx::Click, "Click"}})
            QObject::connect(button, signal, button, [this, name = QString::fromLatin1(name)] { events << name; });
        QObject::connect(button, &ButtonEx::MouseDown, button, [this] { events << QStringLiteral("MouseDown"); });
        QObject::connect(button, &ButtonEx::MouseUp, button, [this] { events << QStringLiteral("MouseUp"); });
        window.show();
    }
    // Null until the native window exists; the show() in the constructor creates it.
    QWindow *handle() { return window.windowHandle(); }
    // Takes window coordinates, not button coordinates.
    void move(QPoint p) { QTest::mouseMove(handle(), p); }
};

// Window coordinates; subtract the button's (50,30) for its own. inside becomes (30,20), the
// centre of the ellipse, and transparentPixel becomes (1,1), within the button's rectangle but in
// the blue corner outside the ellipse.
const QPoint outside(20, 20), inside(80, 50), inside2(82, 52), transparentPixel(51, 31);

// The pixels that differ between two grabs of the same size.
QList<QPoint> changedPixels(const QImage &a, const QImage &b)
{
    // Both images must have the same size, since the loops run over the first one's. Converting to
    // one format makes the comparison about colour alone.
    QList<QPoint> changed;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row))
                changed << QPoint(col, row);
    return changed;
}

// Qt passes a key press that the focused child ignores on to its parent, so as the button's parent
// this records just the keys the button left unused.
class KeySink : public QWidget
{
public:
    using QWidget::QWidget;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

} // namespace

class TestButtonEx : public QObject
{
    Q_OBJECT
private slots:
    void skinnedButtonTakesTheSizeAndShapeOfItsFace()
    {
        Scene s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QCOMPARE(s.button->size(), QSize(60, 40));
        QVERIFY(s.button->hitTest(QPoint(30, 20)));
        QVERIFY(!s.button->hitTest(QPoint(1, 1)));
        QCOMPARE(s.button->shownFace(), s.up);
    }

    void hoverEnterAndExitAlternate()
    {
        Scene s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QSignalSpy moves(s.button, &ButtonEx::MouseMove);
        // Starting off the button makes the next move an entry.
        s.move(outside);
        s.move(inside);
        QCOMPARE(s.events, QStringList{"MouseEnter"});
        QCOMPARE(s.button->shownFace(), s.up); // the first move only arms the hover
        s.move(inside2);
        QCOMPARE(s.button->shownFace(), s.over);
        QCOMPARE(s.events, QStringList{"MouseEnter"});
        // The move to outside did not reach the button; inside and inside2 did.
        QCOMPARE(moves.count(), 2);
        s.move(transparentPixel); // a transparent pixel of the face counts as leaving
        QCOMPARE(s.events, (QStringList{"MouseEnter", "MouseExit"}));
        QCOMPARE(s.button->shownFace(), s.up);
        // The exit was already reported at the transparent pixel, so leaving the rectangle must
        // not report a second one.
        s.move(outside);
        QCOMPARE(s.events, (QStringList{"MouseEnter", "MouseExit"}));
        s.move(inside);
        s.move(outside);
        QCOMPARE(s.events, (QStringList{"MouseEnter", "MouseExit", "MouseEnter", "MouseExit"}));
    }

    void clickPaths_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QList<QPoint>>("drag");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("beneathPresses");
        // The last column counts the presses that reach the widget beneath. An empty expected list
        // also tells the test that the button was never pressed.
        QTest::newRow("press and release inside") << inside << QList<QPoint>{}
                                                  << QStringList{"MouseDown", "MouseUp", "Click"} << 0;
        QTest::newRow("dragged off, released outside")
            << inside << QList<QPoint>{outside, QPoint(15, 15)} << QStringList{"MouseDown", "MouseUp"} << 0;
        QTest::newRow("dragged off and back, released inside")
            << inside << QList<QPoint>{outside, inside2, inside}
            << QStringList{"MouseDown", "MouseUp", "Click"} << 0;
        QTest::newRow("on a transparent pixel") << transparentPixel << QList<QPoint>{} << QStringList{} << 1;
    }

    void clickPaths()
    {
        QFETCH(QPoint, press);
        QFETCH(QList<QPoint>, drag);
        QFETCH(QStringList, expected);
        QFETCH(int, beneathPresses);
        Scene s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.move(outside);
        s.move(press);
        // Drops the hover signals of the approach, so the list starts with the press.
        s.events.clear();
        QTest::mousePress(s.handle(), Qt::LeftButton, {}, press);
        // State 0 is the pressed look. The transparent row is left out because its press goes to
        // the widget beneath.
        if (!expected.isEmpty())
            QCOMPARE(s.button->drawnState(), 0);
        for (const QPoint &p : drag)
            QTest::mouseMove(s.handle(), p);
        // The release happens where the drag ended, such as (15,15) for the row released outside;
        // that point decides whether a Click follows.
        const QPoint release = drag.isEmpty() ? press : drag.last();
        QTest::mouseRelease(s.handle(), Qt::LeftButton, {}, release);
        // Hover signals during a drag are not under test here; removing them leaves the order of
        // press, release and click.
        s.events.removeAll(QStringLiteral("MouseEnter"));
        s.events.removeAll(QStringLiteral("MouseExit"));
        QCOMPARE(s.events, expected);
        QCOMPARE(s.beneath->presses, beneathPresses);
        // Holds even where the pointer is still over the button after the release.
        QCOMPARE(s.button->shownFace(), s.up);
    }

    void disabledButtonShowsItsFaceAndTakesNoInput()
    {
        Scene s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.button->setEnabled(false);
        QCOMPARE(s.button->shownFace(), s.disabled);
        QCOMPARE(s.button->drawnState(), 3);
        s.move(inside);
        // A second move is needed: one move alone would not bring up the hover face on an enabled
        // button either, so it would prove nothing.
        s.move(inside2);
        QTest::mouseClick(s.handle(), Qt::LeftButton, {}, inside);
        QVERIFY(s.events.isEmpty());
        QCOMPARE(s.button->shownFace(), s.disabled);
        s.button->setEnabled(true);
        QCOMPARE(s.button->shownFace(), s.up);
        QCOMPARE(s.button->drawnState(), 1);
    }

    void toggleKeepsTheDownFaceWhileValueIsZero()
    {
        Scene s;
        QImage down = face(Qt::red);
        s.button->setSkinDown(down);
        s.button->setStyle(1);
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        s.move(outside);
        s.move(inside);
        s.move(inside2);
        QCOMPARE(s.button->shownFace(), s.over);
        QTest::mouseClick(s.handle(), Qt::LeftButton, {}, inside2);
        QCOMPARE(s.button->value(), 0);
        // This hover would show the over face, as it did before the click; with value 0 the down
        // face wins.
        s.move(inside);
        QCOMPARE(s.button->shownFace(), down);
        QTest::mouseClick(s.handle(), Qt::LeftButton, {}, inside);
        QCOMPARE(s.button->value(), 1);
    }

    void keysPressTheFocusedButton_data()
    {
        // The clicks column also sets the other expectations: a row with 0 clicks expects the key
        // to arrive at the window.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << 1;
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << 1;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 1;
        QTest::newRow("ctrl+space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << true << 0;
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << true << 0;
        QTest::newRow("space while disabled") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << 0;
    }

    void keysPressTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        KeySink window;
        auto *button = new ButtonEx(&window);
        auto *other = new ButtonEx(&window);
        // Creation order gives the Tab order, so this button is the one Tab must reach from the
        // first.
        other->move(0, 40);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus comes before setEnabled, because a disabled widget cannot take it.
        button->setFocus();
        QVERIFY(button->hasFocus());
        button->setEnabled(enabled);
        QSignalSpy click(button, &ButtonEx::Click);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        QTest::keyPress(button, Qt::Key(key), mods);
        if (key == Qt::Key_Space && clicks)
            QCOMPARE(button->drawnState(), 0); // down while Space is held, the click on release
        QTest::keyRelease(button, Qt::Key(key), mods);
        QCOMPARE(click.count(), clicks);
        QCOMPARE(button->drawnState(), 1);
        // A key the button does not use reaches its window (Esc, the window's own keys).
        QCOMPARE(window.keys.contains(key), clicks == 0);
        // Tab goes on to the next button.
        if (enabled) {
            // Checked only for enabled rows: Qt moves the focus away from a widget that gets
            // disabled, so Tab would not start from this button.
            QTest::keyClick(&window, Qt::Key_Tab);
            QVERIFY(other->hasFocus());
        }
    }

    void focusMarkShowsInsideTheButton_data()
    {
        QTest::addColumn<int>("appearance");
        QTest::newRow("flat") << 0;
        QTest::newRow("3-D") << 1;
        QTest::newRow("skinned, no focus face") << 2;
    }

    void focusMarkShowsInsideTheButton()
    {
        QFETCH(int, appearance);
        Scene s;
        // Holds the focus while the resting picture is taken, so the two grabs differ by the focus
        // mark. It needs show() because a child added to a visible parent stays hidden, and a
        // hidden widget cannot take focus.
        auto *before = new ButtonEx(&s.window);
        before->move(0, 0);
        before->resize(20, 20);
        before->show(); // made after the window was shown
        s.button->setAppearance(appearance);
        s.button->setCaption(QStringLiteral("开始"));
        // The flat and 3-D looks do not take their size from a face, so they are given the same 60
        // x 40.
        if (appearance != 2)
            s.button->resize(60, 40);
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        before->setFocus();
        QVERIFY(!s.button->hasFocus());
        const QImage rest = s.button->grab().toImage();
        s.button->setFocus();
        QVERIFY(s.button->hasFocus());
        const QImage focused = s.button->grab().toImage();
        QCOMPARE(focused.size(), rest.size());
        const QList<QPoint> changed = changedPixels(rest, focused);
        QVERIFY(changed.size() >= 20);
        // Grab positions serve directly as button coordinates, which fits a device pixel ratio of
        // 1. For the skinned look, a mark drawn along the rectangle's edge would fail in the
        // corners.
        for (const QPoint &p : changed)
            QVERIFY2(s.button->hitTest(p), "the focus mark lies where the button's shape shows");
    }

    void accessKeyFromCaption_data()
    {
        // A doubled && stands for no key. In "&&&x" the first two form such a pair and the third
        // marks x, which is reported in upper case as "X".
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("key");
        QTest::newRow("marked letter") << QStringList{"&Open"} << "O";
        QTest::newRow("pairs only") << QStringList{"A&&B"} << "";
        QTest::newRow("pair then mark") << QStringList{"&&&x"} << "X";
        QTest::newRow("kept by an unmarked caption") << QStringList{"&Open", "Close"} << "O";
    }

    void accessKeyFromCaption()
    {
        QFETCH(QStringList, captions);
        QFETCH(QString, key);
        ButtonEx button;
        // The captions go to the same button in turn, so the last row can show that "Close" leaves
        // the O from "&Open" in place.
        for (const QString &c : captions)
            button.setCaption(c);
        QCOMPARE(button.accessKey(), key);
    }
};

QTEST_MAIN(TestButtonEx)
#include "tst_buttonex.moc"
