#pragma once
#include <QString>
#include <array>

namespace wf {

// What every exercise panel shows of its run besides the bound fields of the current record: the
// buttons, the right or wrong mark, the question number and count and why the set cannot be used.
struct RunView
{
    bool startEnabled = false;   // startbtn, gamestartbtn, lstartbtn
    bool submitEnabled = false;  // jiaojuanbtn, gameendbtn, ljiaojuanbtn
    bool nextEnabled = false;    // nextbtn, tingnextbtn: exactly when automatic advance is off
    bool soundEnabled = false;   // soundbtn, lsoundbtn
    bool markVisible = false;    // duicuomag1, duicuomag
    bool markRight = false;      // which picture it shows
    bool answerVisible = false;  // zhengdalabel, jplabel
    bool shuffleBoxVisible = true; // luancheck, luancheck2: hidden during a run
    int listNo = 0;              // lxlistlabel, llistlabel
    int count = 0;               // lxcountlabel, gmcountlabel, lcountlabel
    QString note;                // why the loaded set cannot be used (empty set, unreadable database)
};

// The practice panel `ceshipic` and the game panel `gamepic`: one engine, so one view.
struct PracticeView : RunView
{
    bool optionsEnabled = false;   // the four options and the four targets
    bool gameSoundEnabled = false; // gmsoundbtn
    bool targetsVisible = true;    // the game's four targets
    std::array<bool, 4> overlayVisible{}; // gmxianshi(0..3)
    std::array<QString, 4> overlayText;
    int gameListNo = 0; // gmlistlabel
};

// The dictation panel `tingxiepic`.
struct DictationView : RunView
{
    DictationView() { soundEnabled = true; }
    bool inputEnabled = false;   // shurutext
    bool meaningVisible = true;  // cnlabel, by cncheck
    bool readingVisible = true;  // duyinlabel, by lxfycheck
};

} // namespace wf
