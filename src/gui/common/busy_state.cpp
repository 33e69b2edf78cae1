/*
 * Sets or clears one kind's flag, signalling changed only when the value differs.
 */
#include "gui/common/busy_state.h"

void BusyState::set(Kind kind, bool busy)
{
    bool &flag = m_flags[static_cast<std::size_t>(kind)];
    if (flag == busy) return;
    flag = busy;
    emit changed(kind, busy);
}
