#pragma once

namespace tarvex {

// Root of every processing component, so owners can hold and delete them alike.
class AudioComponent
{
public:
    virtual ~AudioComponent() = default;
};

} // namespace tarvex
