#pragma once
#include <QString>
#include <QStringList>

namespace wf {

// The data root and the fixed places of every data file below it. Paths use '/'.
class DataTree
{
public:
    explicit DataTree(QString root = {});

    // The data root: --data DIR, else $WORDFERN_DATA, else the running program's folder.
    static QString defaultRoot(const QString &fromCommandLine = {});

    QString root() const { return m_root; }
    QString path(const QString &relative) const; // root + "/" + relative

    QString settingsFile() const { return path(QStringLiteral("setting/system.ini")); }
    QString wordDatabase() const { return path(QStringLiteral("pic/lianxi/dc.bmp")); }
    QString practiceDatabase() const { return path(QStringLiteral("data/lianxi.mdb")); }
    QString historyDatabase() const { return path(QStringLiteral("data/history.sqlite")); } // handed-in runs
    QString rightMark() const { return path(QStringLiteral("pic/lianxi/dui.jpg")); }
    QString wrongMark() const { return path(QStringLiteral("pic/lianxi/cuo.jpg")); }
    QString scoreDigit(int digit) const;
    QString checkIcon() const { return path(QStringLiteral("images/check.ico")); }
    QString exitIcon() const { return path(QStringLiteral("images/exit.ico")); }
    QString effectFile(const QString &fileName) const { return path(QStringLiteral("music/") + fileName); }

    // A lesson recording by the `sound` field of a row: music/<sound>.mp3. A name that would leave
    // the music folder (a separator, "..", an absolute path) gives an empty path and, in *why, a
    // message to show.
    QString recording(const QString &sound, QString *why = nullptr) const;

    // The help file: the compiled help when the tree has one, else the HTML help page.
    QString helpFile() const;

    // Empty when the tree holds the two databases; else a message naming the folder that was
    // looked at and how to point at another one.
    QString problem() const;

private:
    QString m_root;
};

// The program folder's skin/ (pictures and window descriptions); $WORDFERN_SKIN overrides it.
QString skinDir();

} // namespace wf
