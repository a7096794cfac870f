#pragma once

namespace tarvex {

class AudioApplication;
class AudioApplicationCore;
class DefaultGUIWrapper;

// The application factory: one call per plug-in instance, from the host
// adapter's entry on the host's other threads; allocates, and builds and
// settles the whole preamp chain. The caller owns the result. If a step
// throws, what was built so far is deleted. Defined in the editor's library
// (product/editor), like createApplicationEditor.
AudioApplication* createApplication();

// The application core alone, for hosts that show no editor of ours in the
// same binary (an LV2 plug-in's processing half). Same threads and ownership.
// Defined beside the core, whose library links no editor code.
AudioApplicationCore* createApplicationCore();

// The application editor for `core`, which must outlive it: the wrapper bar
// with the product's panel. User-interface thread; the caller owns the result.
DefaultGUIWrapper* createApplicationEditor(AudioApplicationCore* core);

} // namespace tarvex
