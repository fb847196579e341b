#pragma once
#include <QStringList>
#include <functional>

#include "core/base/datatree.h"
#include "ui/skin/skinwindow.h"

class QLabel;

namespace wf {

class DueLabel;

// The first window of the trainer (`startfrm`): startbtn(0) opens the main window, startbtn(1)
// starts the mini reader as its own process; either then closes the start screen. exitbtn and Esc
// close it (which ends the program).
class StartScreen : public SkinWindow
{
    Q_OBJECT
public:
    // Starts a program on its own; false with *error when it cannot be started.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments, QString *error)>;

    explicit StartScreen(const DataTree &tree, QWidget *parent = nullptr);

    void startChosen(int index); // `startbtn(index)`: 0 the main window, 1 the mini reader
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    static QString readerProgram(); // pebbledrill beside this program
    QString note() const;           // what the screen says when the mini reader could not start
    DueLabel *dueLabel() const { return m_due; } // how many words are due today

signals:
    void openMain(); // startbtn(0): show the main window
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    DataTree m_tree;
    Launcher m_launcher;
    QLabel *m_note;
    DueLabel *m_due;
    bool m_counted = false;
};

} // namespace wf
