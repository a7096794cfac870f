#pragma once

#include "core/String.h"

#include <cstdint>

namespace tarvex {

// What a program bank needs of the application it belongs to: the identity
// its files carry under "Application" and the number of parameters its
// programs hold. The application's descriptor provides it; banks keep only a
// pointer, so the identity must outlive them.
class ApplicationIdentity
{
public:
    virtual ~ApplicationIdentity() = default;

    virtual const String& getName() const = 0;
    virtual const String& getVendor() const = 0;
    // "major.minor.patch", with ".build" appended when asked.
    virtual String getVersionText(bool withBuild) const = 0;
    virtual int32_t getNumParameters() const = 0;
};

} // namespace tarvex
