#pragma once

// The AddressSanitizer runtime this test program runs with, for host programs
// of Debian's that load our sanitised plug-in binaries and need it preloaded.

#include <link.h>

#include <cstring>
#include <string>

namespace tarvex::test {

// Its path, or empty in an unsanitised build.
inline std::string sanitizerRuntime()
{
    std::string found;
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/libasan.so") != nullptr)
                *static_cast<std::string*>(out) = info->dlpi_name;
            return 0;
        },
        &found);
#endif
    return found;
}

} // namespace tarvex::test
