#pragma once
#include <QObject>
#include <QString>

namespace wf {

// The media player a window owns for lesson clips (`wmp`). Nothing blocks the interface thread.
// open() only names the file; it is loaded when play() comes, starting at the position given by
// setPosition() and ending at the mark given by setEndMark(), so the player itself starts and ends
// the audio exactly at the marks. The window's end poll still reads position() and decides what
// follows.
//
// A clip that cannot play (missing or undecodable file, start beyond the end of the recording, an
// empty path) ends at once: position() then reports +infinity until the next open(), so every end
// poll sees the end, and problem() says why.
class Player : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void stop() = 0;
    virtual void open(const QString &path) = 0;
    virtual void pause() = 0;
    virtual void setPosition(double seconds) = 0;
    virtual void setEndMark(double seconds) = 0;
    virtual void play() = 0;
    virtual double position() const = 0; // seconds
    virtual void setAutoStart(bool on) = 0;
    virtual void setVolume(int volume) = 0; // 0 to 100

signals:
    void problem(const QString &message);
};

} // namespace wf
