/*
 * Drives a check box and a radio button with synthetic mouse and key events, then compares their
 * value, the signals they emitted and the picture cell they show. The cell number joins value and
 * state as 4 * value + state, with state 0 normal, 1 hover, 2 pressed and 3 disabled, so a pressed
 * box of value 1 shows cell 6. Each test builds its own widgets, so no state passes from one to
 * the next.
 */
#include <QFrame>
#include <QSignalSpy>
#include <QTest>

#include "ui/widgets/controlvalues.h"
#include "ui/widgets/propertybag.h"
#include "ui/widgets/xpcheckbox.h"
#include "ui/widgets/xpradiobutton.h"

using wf::XpCheckBox;
using wf::XpRadioButton;

namespace {
// Lies inside the 73 x 17 and 80 x 17 sizes used below; a control must be resized before it is
// clicked here.
const QPoint onBox(6, 8);
}

class TestChoice : public QObject
{
    Q_OBJECT
private slots:
    void clickReadsTheValueBeforeItFlips_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("unchecked") << 0 << 1;
        QTest::newRow("checked") << 1 << 0;
        // Mixed clears to 0 rather than moving on to 1, so a click never leads into the mixed
        // value.
        QTest::newRow("mixed") << 2 << 0;
    }

    void clickReadsTheValueBeforeItFlips()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        XpCheckBox box;
        box.resize(73, 17);
        box.setValue(before);
        QList<int> seen;
        // The lambda runs during the emission, so it records the value a Click handler would read,
        // not the one left afterwards.
        connect(&box, &XpCheckBox::Click, &box, [&] { seen << box.value(); });
        QTest::mouseClick(&box, Qt::LeftButton, {}, onBox);
        // Comparing the whole list also proves that Click came exactly once.
        QCOMPARE(seen, QList<int>{before});
        QCOMPARE(box.value(), after);
        QCOMPARE(box.shownCell(), 4 * after); // the normal image of the new value
    }

    void spaceFlipsOnce()
    {
        XpCheckBox box;
        box.resize(73, 17);
        box.setValue(1);
        QSignalSpy clicks(&box, &XpCheckBox::Click);
        QSignalSpy keyPress(&box, &XpCheckBox::KeyPress);
        QSignalSpy keyUp(&box, &XpCheckBox::KeyUp);
        QSignalSpy down(&box, &XpCheckBox::MouseDown);
        QList<int> seen;
        connect(&box, &XpCheckBox::Click, &box, [&] { seen << box.value(); });
        QTest::keyPress(&box, Qt::Key_Space);
        QCOMPARE(box.shownCell(), 4 * 1 + 2); // pressed look while the key is down
        QTest::keyRelease(&box, Qt::Key_Space);
        QCOMPARE(box.value(), 0);
        QCOMPARE(seen, QList<int>{1});
        QCOMPARE(keyPress.count(), 1);
        QCOMPARE(keyUp.count(), 1);
        // The space bar goes through the press path too: MouseDown is emitted although no mouse
        // button was used.
        QCOMPARE(down.count(), 1);
    }

    void pressDragOffReleaseOutsideIsNoClick()
    {
        QWidget host;
        host.resize(200, 40);
        auto *box = new XpCheckBox(&host);
        box->setGeometry(0, 0, 73, 17);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicks(box, &XpCheckBox::Click);
        QSignalSpy out(box, &XpCheckBox::MouseOut);
        QTest::mouseMove(box, onBox);
        QCOMPARE(box->shownCell(), 1); // hover
        QTest::mousePress(box, Qt::LeftButton, {}, onBox);
        // (150, 30) is outside the 73 x 17 box but still within the 200 x 40 host.
        QCursor::setPos(host.mapToGlobal(QPoint(150, 30)));
        box->pollHover(); // still pressed: the hover stays
        QCOMPARE(out.count(), 0);
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(150, 30));
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(box->value(), 0);
        // The same poll that kept the hover during the press now ends it, emits MouseOut and stops
        // the polling.
        box->pollHover();
        QCOMPARE(out.count(), 1);
        QCOMPARE(box->shownCell(), 0);
        QVERIFY(!box->isHoverPolling());
    }

    void disabledControlsShowGreyAndIgnoreTheMouse()
    {
        XpCheckBox box;
        box.resize(73, 17);
        box.setValue(1);
        box.setForeColor(0x000080);
        QSignalSpy clicks(&box, &XpCheckBox::Click);
        QSignalSpy downs(&box, &XpCheckBox::MouseDown);
        box.setEnabled(false);
        QCOMPARE(box.shownCell(), 4 * 1 + 3);
        QCOMPARE(box.captionColor(), wf::colorFromValue(wf::GrayText));
        QTest::mouseMove(&box, onBox);
        QTest::mouseClick(&box, Qt::LeftButton, {}, onBox);
        // Counts cannot be negative, so a zero sum means neither signal came.
        QCOMPARE(clicks.count() + downs.count(), 0);
        QCOMPARE(box.value(), 1);
        QVERIFY(!box.isHoverPolling());
        box.setEnabled(true);
        QCOMPARE(box.shownCell(), 4);
        QCOMPARE(box.captionColor(), wf::colorFromValue(0x000080));
    }

    void lookChangesKeepTheCell()
    {
        XpCheckBox box;
        box.setValue(2);
        // Cells are 13 pixels wide and lie side by side: cell 8, mixed and normal, starts at x =
        // 104.
        const QImage before = box.lookStrip(0).copy(8 * 13, 0, 13, 13);
        QVERIFY(box.setCheckBoxLook(12));
        QCOMPARE(box.shownCell(), 8);
        QVERIFY(box.lookStrip(12).copy(8 * 13, 0, 13, 13) != before);
        // A false result does not undo the change: the look still reads back as 14.
        QVERIFY(!box.setCheckBoxLook(14));
        QCOMPARE(box.checkBoxLook(), 14);
        QCOMPARE(box.shownCell(), 8);
    }

    void radioClearsOnlyItsContainerAndGroup()
    {
        QWidget form;
        auto *frame = new QFrame(&form);
        auto *a = new XpRadioButton(frame);
        auto *b = new XpRadioButton(frame);
        auto *other = new XpRadioButton(frame); // Group set: a group of its own in the same frame
        auto *c = new XpRadioButton(&form);
        wf::PropertyBag grouped;
        grouped.set(QStringLiteral("group"), QStringLiteral("True"));
        other->readProperties(grouped);
        a->setValue(true);
        c->setValue(true);
        other->setValue(true);
        QVERIFY(a->value() && c->value()); // set from code: no rule applied
        b->resize(80, 17);
        QSignalSpy clicks(b, &XpRadioButton::Click);
        QTest::mouseClick(b, Qt::LeftButton, {}, onBox);
        QVERIFY(b->value());
        QVERIFY(!a->value());
        QVERIFY(c->value());
        QVERIFY(other->value());
        QTest::mouseClick(b, Qt::LeftButton, {}, onBox); // already selected: nothing changes
        QVERIFY(b->value());
        // The spy was attached before the first click, so zero covers both: selecting b emits no
        // Click either.
        QCOMPARE(clicks.count(), 0);
    }
};

QTEST_MAIN(TestChoice)
#include "tst_choice.moc"
