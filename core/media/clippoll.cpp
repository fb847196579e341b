#include "core/media/clippoll.h"
#include "core/media/player.h"

namespace wf {

bool ClipPoll::tick()
{
    if (!m_on || m_player.position() < m_clipEnd)
        return false;
    m_player.stop();
    m_on = false;
    return true;
}

} // namespace wf
