#include "minireader/readermenu.h"

#include "core/base/datatree.h"
#include "ui/menu/cmenu.h"

#include <QFileInfo>
#include <QIcon>

namespace wf {

using E = ReaderMenuEntry;

const std::array<ReaderMenuEntry, 16> readerMenuEntries = {{
    {"play", "自动跟读", MenuItemCheck, E::NoIcon, E::Play},
    {"pause", "停止跟读", MenuItemCheck, E::NoIcon, E::Pause},
    {"due", "复习到期", MenuItemNormal, E::NoIcon, E::ReadDue},
    {"sep1", "", MenuItemSeparator, E::NoIcon, E::None},
    {"nojp", "不显示日语", MenuItemCheck, E::CheckIcon, E::ToggleJapanese},
    {"nofy", "不显示发音", MenuItemCheck, E::CheckIcon, E::ToggleReading},
    {"nocn", "不显示中文", MenuItemCheck, E::CheckIcon, E::ToggleMeaning},
    {"sep2", "", MenuItemSeparator, E::NoIcon, E::None},
    {"zjldcs", "增加朗读次数", MenuItemNormal, E::NoIcon, E::MorePlays},
    {"jsldcs", "减少朗读次数", MenuItemNormal, E::NoIcon, E::FewerPlays},
    {"zjjgsj", "增加朗读间隔时间", MenuItemNormal, E::NoIcon, E::LongerPause},
    {"jsjgsj", "减少朗读间隔时间", MenuItemNormal, E::NoIcon, E::ShorterPause},
    {"sep3", "", MenuItemSeparator, E::NoIcon, E::None},
    {"kcxz", "课程选择", MenuItemNormal, E::NoIcon, E::ChooseCourse},
    {"sep4", "", MenuItemSeparator, E::NoIcon, E::None},
    {"exit", "退出(&X)", MenuItemNormal, E::ExitIcon, E::Exit},
}};

namespace {

QIcon iconFile(const QString &path)
{
    // Each item loads its own copy of the file; a missing or unreadable file gives no icon.
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

} // namespace

void buildReaderMenu(cMenu &menu, const DataTree &tree)
{
    menu.CreateMenu();
    for (const ReaderMenuEntry &e : readerMenuEntries) {
        QIcon icon;
        if (e.icon == E::CheckIcon)
            icon = iconFile(tree.checkIcon());
        else if (e.icon == E::ExitIcon)
            icon = iconFile(tree.exitIcon());
        menu.AddItem(QString::fromUtf8(e.alias), icon, QString::fromUtf8(e.caption), e.type, 0);
    }
    menu.setStyle(0);
}

ReaderMenuEntry::Command readerCommandForAlias(const QString &alias)
{
    for (const ReaderMenuEntry &e : readerMenuEntries) {
        if (alias == QLatin1String(e.alias))
            return e.command;
    }
    return E::None;
}

} // namespace wf
