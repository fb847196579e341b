#include "maker/makerentry.h"
#include "maker/makerwindow.h"
#include "startup/makecourse.h"

namespace wf {

const MakerEntry &linkedMakerEntry()
{
    static const MakerEntry entry{
        [](const DataTree &tree, Player &player, MakerEntry::Saved saved) -> QWidget * {
            auto *window = new MakerWindow(tree, player);
            QObject::connect(window, &MakerWindow::courseSaved, window, std::move(saved));
            return window;
        },
        [](QWidget *maker, QWidget *owner) { static_cast<MakerWindow *>(maker)->showFor(owner); },
        &runMakeCourse,
    };
    return entry;
}

} // namespace wf
