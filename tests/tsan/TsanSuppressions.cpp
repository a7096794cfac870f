// zita-convolver is not built with the sanitizer, and its workers hand their
// buffers back and forth through plain flags and timing the sanitizer cannot
// see (a worker late by more than its buffer is the library's counted
// overload, not ours): races whose stacks pass through it are its own.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libzita-convolver.so\n";
}
