#pragma once
// The window rig: a main window on a private copy of the demo data tree with a fake player and
// recorded effects, and a few helpers to click what a learner clicks.
#include "support/demotree.h"
#include "support/shot.h"
#include "support/recordingeffects.h"
#include "support/fakeplayer.h"
#include "ui/desktop/desktop.h"
#include "trainer/mainwindow.h"
#include "trainer/readingarea.h"
#include "ui/widgets/fonts.h"
#include "ui/widgets/qttranslations.h"
#include "ui/widgets/buttonex.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

namespace wf::testing {

// What the windows asked the desktop to open (help file, home page), instead of opening it.
inline QList<QUrl> &openedUrls()
{
    static QList<QUrl> urls;
    return urls;
}

// Once per test program: fonts as the programs install them, the desktop replaced by a recorder.
inline void prepareWindowTests()
{
    installFontSubstitutes();
    installQtTranslations();
    setDesktopOpener([](const QUrl &url) {
        openedUrls() << url;
        return true;
    });
}

// A shown main window on a private demo tree, with a fake player and recorded effects.
struct TrainerRig
{
    TrainerRig()
    {
        openedUrls().clear();
        if (tree.ok) {
            main = std::make_unique<MainWindow>(tree.tree(), player, &sounds);
            main->show();
        }
    }
    DemoTree tree;
    FakePlayer player;
    RecordingEffectOutput sounds;
    std::unique_ptr<MainWindow> main;
};

// Answers the next message box with the button of that text, from a timer (the box runs its own
// loop); the text of its question goes to *said. A box that does not come is given up after a
// while, so that a test fails instead of waiting.
inline void answerNextMessageBox(const QString &buttonText, QString *said = nullptr)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, buttonText, said, ticks = 0]() mutable {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (++ticks > 500) {
            poll->deleteLater();
            return;
        }
        if (!box)
            return;
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == buttonText) {
                if (said)
                    *said = box->text();
                poll->stop();
                poll->deleteLater();
                b->click();
                return;
            }
        }
    });
    poll->start();
}

inline void click(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

inline void clickRow(QTreeView *list, int index)
{
    const QModelIndex item = list->model()->index(index, 0);
    QVERIFY(item.isValid());
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
}

// The text a list shows in a cell.
inline QString cellText(const QTreeView *list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

} // namespace wf::testing
