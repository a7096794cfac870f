#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace tarvex::test {

// Environment variables changed for the life of the object: each one's first
// value is kept the first time it is set or unset, and put back (set or not)
// when the object goes.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() { restore(); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const char* name, const std::string& value)
    {
        keep(name);
        setenv(name, value.c_str(), 1);
    }

    void unset(const char* name)
    {
        keep(name);
        unsetenv(name);
    }

    // Left as it is, to be put back if the test changes it some other way.
    void keep(const char* name)
    {
        for (const Saved& entry : saved)
            if (entry.name == name)
                return;
        const char* value = std::getenv(name);
        saved.push_back({ name, value != nullptr, value != nullptr ? value : "" });
    }

    // Puts every kept variable back now, as the destructor would.
    void restore()
    {
        for (auto entry = saved.rbegin(); entry != saved.rend(); ++entry)
        {
            if (entry->wasSet)
                setenv(entry->name.c_str(), entry->value.c_str(), 1);
            else
                unsetenv(entry->name.c_str());
        }
        saved.clear();
    }

private:
    struct Saved
    {
        std::string name;
        bool wasSet;
        std::string value;
    };
    std::vector<Saved> saved;
};

} // namespace tarvex::test
