#pragma once
#include <QWidget>

class QTimer;

namespace wf {

// The main window's stand-in in the taskbar (`mirror`): an ordinary top-level window that is never
// seen on a screen (one undecorated pixel with an empty shape) while its taskbar entry is.
// Minimising it minimises and hides the main window; restoring it brings the main window back and
// switches `Timer1` off. Closing it ends the program. It never keeps the keyboard: activated while
// the main window is shown (a window manager's focus fallback, a click on the taskbar entry), it
// passes the activation on to the main window.
class Mirror : public QWidget
{
    Q_OBJECT
public:
    explicit Mirror(QWidget *mainWindow);

    QTimer *timer1() const { return m_timer1; } // 1 ms; on when the proxy is shown
    void tick();                                // one tick of Timer1

signals:
    void closed();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *m_main;
    QTimer *m_timer1;
    bool m_loaded = false;
};

} // namespace wf
