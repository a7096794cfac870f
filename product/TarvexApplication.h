#pragma once

namespace tarvex {

class AudioApplication;

// The application factory: one call per plug-in instance, from the host
// adapter's entry on the host's other threads; allocates, and builds and
// settles the whole preamp chain. The caller owns the result. If a step
// throws, what was built so far is deleted.
AudioApplication* createApplication();

} // namespace tarvex
