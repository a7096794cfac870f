#pragma once

#include "core/String.h"

#include <cstring>

namespace tarvex {

// The platform's text for an errno value; reentrant, unlike strerror, since a
// host calls plug-ins from several threads.
inline String systemErrorText(int error)
{
    char buffer[256] = {};
    return String(strerror_r(error, buffer, sizeof(buffer)));
}

} // namespace tarvex
