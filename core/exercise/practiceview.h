#pragma once
#include <QString>
#include <array>

namespace wf {

// What the practice panel `ceshipic` and the game panel `gamepic` show besides the bound fields of
// the current record.
struct PracticeView
{
    bool optionsEnabled = false; // the four options and the four targets
    bool startEnabled = false;   // startbtn and gamestartbtn
    bool submitEnabled = false;  // jiaojuanbtn and gameendbtn
    bool nextEnabled = false;    // nextbtn: exactly when automatic advance is off
    bool soundEnabled = false;   // soundbtn
    bool gameSoundEnabled = false; // gmsoundbtn
    bool markVisible = false;    // duicuomag1
    bool markRight = false;      // which picture it shows
    bool answerVisible = false;  // zhengdalabel
    bool shuffleBoxVisible = true; // luancheck, hidden during a run
    bool targetsVisible = true;  // the game's four targets
    std::array<bool, 4> overlayVisible{}; // gmxianshi(0..3)
    std::array<QString, 4> overlayText;
    int listNo = 0;     // lxlistlabel
    int gameListNo = 0; // gmlistlabel
    int count = 0;      // lxcountlabel and gmcountlabel
    QString note;       // why the loaded set cannot be practised (empty set, unreadable database)
};

} // namespace wf
