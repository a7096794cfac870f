/*
 * Takes the core out of its caller's pointer and, on destruction, frees it and any editor through
 * the stored deleter.
 */
#include "framework/AudioApplication.h"

namespace tarvex {

AudioApplication::AudioApplication(ScopedPointer<AudioApplicationCore>& core) : core(core.release()) {}

AudioApplication::~AudioApplication()
{
    delete core;
    if (editor != nullptr && deleteEditor != nullptr)
        deleteEditor(editor);
}

} // namespace tarvex
