#pragma once
#include <QString>
#include <functional>

#include "core/base/datatree.h"

class QWidget;

namespace wf {

class AnswerWriter;
class Effects;
class LessonDb;
class Player;

// What the main window shares with the exercise panels: the data tree, its two data sources
// (`Data1` on the word database, `Data2` on the practice database), its player `wmp`, the effect
// routine, and the few labels of the main window the exercises read or write.
struct TrainerContext
{
    DataTree tree;
    LessonDb *words = nullptr;    // Data1
    LessonDb *practice = nullptr; // Data2
    AnswerWriter *answers = nullptr; // the queue both data sources store answers through, if any
    Player *player = nullptr;     // wmp, shared with the word reading
    Effects *effects = nullptr;   // mo
    QWidget *mainWindow = nullptr; // disabled while the results window is open

    std::function<QString()> courseKey;              // kechenglabel
    std::function<QString()> courseName;             // kechenmingcheng
    std::function<void(const QString &)> setTitle;   // tsbiaotilabel
    std::function<void(const QString &)> showTip;    // tishilabel: notes for the learner
};

} // namespace wf
