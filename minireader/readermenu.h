#pragma once
#include <QString>
#include <array>

namespace wf {

class cMenu;
class DataTree;

// The strip's popup menu, top to bottom; an item's identifier is its place in this table.
struct ReaderMenuEntry
{
    enum Icon { NoIcon, CheckIcon, ExitIcon };
    enum Command {
        None,          // separators
        Play,          // `menuplay`: start reading from the first word
        Pause,         // `menupause`: stop reading
        ReadDue,       // 复习到期: read the words due today in every course, most forgotten first
        ToggleJapanese, // `menunojp`: hide / show the Japanese line
        ToggleReading, // `menunofy`: hide / show the reading line
        ToggleMeaning, // `menunocn`: hide / show the meaning line
        MorePlays,     // `menuzjldcs`: one reading more (增加朗读次数)
        FewerPlays,    // `menujsldcs`: one reading less
        LongerPause,   // `menuzjjgsj`: a longer pause (增加间隔时间)
        ShorterPause,  // `menujsjgsj`: a shorter pause
        ChooseCourse,  // `menukcxz`: the course chooser (课程选择)
        Exit,          // `menuexit`: end the program half a second later
    };
    const char *alias;
    const char *caption; // UTF-8
    int type;            // 0 normal, 512 check item, 2048 separator
    Icon icon;
    Command command;
};

extern const std::array<ReaderMenuEntry, 16> readerMenuEntries;

// Builds the menu (`caidanjia`): CreateMenu, the sixteen items in table order with state 0, preset
// 0. The icons come from the data tree; a missing icon file leaves its item without an icon.
void buildReaderMenu(cMenu &menu, const DataTree &tree);

// The command of an alias: the first table entry whose alias equals it exactly; None when none does
// or the entry is a separator.
ReaderMenuEntry::Command readerCommandForAlias(const QString &alias);

} // namespace wf
