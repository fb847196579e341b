// Dragging a borderless window by its background: no move before the pointer has gone beyond the
// drag distance with the button held; then the window follows (offscreen there is no system move).
#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include "ui/desktop/windowdrag.h"

namespace {

class DragWindow : public QWidget
{
public:
    DragWindow() { setFixedSize(200, 100); }
    wf::WindowDrag drag;

protected:
    void mousePressEvent(QMouseEvent *e) override { drag.press(this, e); }
    void mouseMoveEvent(QMouseEvent *e) override { drag.move(this, e); }
    void mouseReleaseEvent(QMouseEvent *e) override { drag.release(e); }
};

void send(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestWindowDrag : public QObject
{
    Q_OBJECT
private slots:
    void movesOnlyBeyondTheDragDistance_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("distance"); // how far the pointer moves, in drag distances
        QTest::addColumn<bool>("held");    // the button still held while moving
        QTest::addColumn<bool>("moves");
        QTest::newRow("quick click, then away") << Qt::LeftButton << 4 << false << false;
        QTest::newRow("within the drag distance") << Qt::LeftButton << 0 << true << false;
        QTest::newRow("beyond it, held") << Qt::LeftButton << 4 << true << true;
        QTest::newRow("right button") << Qt::RightButton << 4 << true << false;
    }
    void movesOnlyBeyondTheDragDistance()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, distance);
        QFETCH(bool, held);
        QFETCH(bool, moves);
        DragWindow w;
        w.move(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint start = w.pos();
        const QPoint at(50, 50);
        const int step = distance > 0 ? distance * QApplication::startDragDistance() : QApplication::startDragDistance() / 3;
        send(&w, QEvent::MouseButtonPress, at, button, button);
        if (!held)
            send(&w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
        const Qt::MouseButtons buttons = held ? Qt::MouseButtons(button) : Qt::NoButton;
        send(&w, QEvent::MouseMove, at + QPoint(step, 0), Qt::NoButton, buttons);
        send(&w, QEvent::MouseMove, at + QPoint(step, step), Qt::NoButton, buttons);
        QCOMPARE(w.pos() != start, moves);
        if (held) {
            send(&w, QEvent::MouseButtonRelease, at + QPoint(step, step), button, Qt::NoButton);
            // After the release the window stays where the drag left it.
            const QPoint after = w.pos();
            send(&w, QEvent::MouseMove, at + QPoint(3 * step, 3 * step), Qt::NoButton, Qt::NoButton);
            QCOMPARE(w.pos(), after);
        }
    }
};

QTEST_MAIN(TestWindowDrag)
#include "tst_windowdrag.moc"
