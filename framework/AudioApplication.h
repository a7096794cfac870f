#pragma once

#include "core/ScopedPointer.h"
#include "core/Uncopyable.h"
#include "framework/AudioApplicationCore.h"

#include <type_traits>

namespace tarvex {

// The application editor lives in the editor framework, above this one.
class DefaultGUIWrapper;

// What a plug-in instance consists of: one application core and, optionally,
// its editor. Deletes the core, then the editor.
//
// Threads: built and destroyed on the host's thread that creates and closes
// the plug-in instance.
class AudioApplication : private Uncopyable
{
public:
    // Takes the core out of `core`; no editor.
    explicit AudioApplication(ScopedPointer<AudioApplicationCore>& core);

    // Takes core and editor out of the caller's pointers. A template only so
    // that the editor's deleter is made where DefaultGUIWrapper is complete
    // (the application factory), not here.
    template <typename Editor>
    AudioApplication(ScopedPointer<AudioApplicationCore>& core, ScopedPointer<Editor>& editor)
        : core(core.release()),
          editor(editor.release()),
          deleteEditor([](DefaultGUIWrapper* e) { delete static_cast<Editor*>(e); })
    {
        static_assert(std::is_same<Editor, DefaultGUIWrapper>::value, "the application editor is a DefaultGUIWrapper");
    }

    virtual ~AudioApplication();

    AudioApplicationCore* getCore() const { return core; }
    // Null for an application without editor.
    DefaultGUIWrapper* getEditor() const { return editor; }

private:
    AudioApplicationCore* core;
    DefaultGUIWrapper* editor = nullptr;
    void (*deleteEditor)(DefaultGUIWrapper*) = nullptr;
};

} // namespace tarvex
