#pragma once
// Shared by the window tests: a private copy of the demo data tree, a fake player and recorded
// effects, and a few helpers to click what a learner clicks.
#include "core/datatree.h"
#include "core/effects.h"
#include "core/fakeplayer.h"
#include "ui/desktop.h"
#include "trainer/mainwindow.h"
#include "ui/fonts.h"
#include "ui/buttonex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

namespace wf::testing {

// Copies the demo data tree built next to the tests (not the programs, not the skin).
inline bool copyDemoTree(const QString &to)
{
    const QDir from(QStringLiteral(WF_BIN_DIR));
    for (const QString &folder : {"data", "pic", "music", "images", "help", "setting"}) {
        QDirIterator it(from.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + QLatin1Char('/') + from.relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(file, target))
                return false;
        }
    }
    QDir().mkpath(to + QStringLiteral("/setting"));
    QFile::remove(to + QStringLiteral("/setting/system.ini"));
    const QString chm = from.filePath(QStringLiteral("帮助中心.chm"));
    if (QFileInfo::exists(chm))
        QFile::copy(chm, to + QStringLiteral("/帮助中心.chm"));
    return QFileInfo::exists(to + QStringLiteral("/pic/lianxi/dc.bmp"));
}

struct DemoTree
{
    DemoTree() { ok = dir.isValid() && copyDemoTree(dir.path()); }
    DataTree tree() const { return DataTree(dir.path()); }
    QString settingsText() const
    {
        QFile f(dir.path() + QStringLiteral("/setting/system.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    QTemporaryDir dir;
    bool ok = false;
};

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

// Writes a picture of a window for a person to look at, when WF_SHOT_DIR names a folder.
inline void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("WF_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace wf::testing
