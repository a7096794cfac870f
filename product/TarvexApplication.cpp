#include "product/TarvexApplication.h"

#include "core/ScopedPointer.h"
#include "framework/AudioApplication.h"
#include "product/TarvexApplicationCore.h"

namespace tarvex {

// The editor joins once the panel and the generic wrapper exist; until then
// an instance is its core alone.
AudioApplication* createApplication()
{
    ScopedPointer<AudioApplicationCore> core(new TarvexApplicationCore());
    return new AudioApplication(core);
}

} // namespace tarvex
