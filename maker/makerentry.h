#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace wf {

class DataTree;
class Player;
struct MakeCourseRequest;

// What wordfern uses of the course maker. The maker (its window and its engine, which decodes with
// FFmpeg's libraries, speaks with eSpeak NG and reads with MeCab) is a module of its own, opened when
// it is first needed (makerlibrary.h), so that neither program loads those libraries at its start.
struct MakerEntry
{
    using Saved = std::function<void(const QString &key, const QString &name)>;
    // The maker window, playing its clips on `player`; `saved` hears the key and name of every
    // course it saves. The caller owns the window.
    QWidget *(*createWindow)(const DataTree &tree, Player &player, Saved saved);
    // Shows the window above `owner`, which owns it under the window manager.
    void (*showFor)(QWidget *maker, QWidget *owner);
    // wordfern --make-course (startup/makecourse.h): the exit code.
    int (*makeCourse)(const QString &dataRoot, const MakeCourseRequest &request);
};

// The maker as linked into a program (the module's own entry; tests link it in directly).
const MakerEntry &linkedMakerEntry();

} // namespace wf
