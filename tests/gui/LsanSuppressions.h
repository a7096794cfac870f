#pragma once

// fontconfig keeps process-wide caches that it frees only in FcFini, which
// a plug-in must never call (the host shares them): not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
