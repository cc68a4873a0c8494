#pragma once

#include <functional>

// Runs a hook the panel's owner may have left unset.
inline void callIfSet (const std::function<void()>& hook)
{
    if (hook)
        hook();
}
