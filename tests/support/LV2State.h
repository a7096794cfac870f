#pragma once

// What every LV2 host of the tests has, lilv or not: a URID map, and the
// plug-in's bank through its state interface, saved and restored as hosts do.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvex::test {

// URIs to numbers and back, for one host.
class UridTable {
public:
    UridTable()
    {
        mapFeature = { this, &UridTable::mapUri };
        unmapFeature = { this, &UridTable::unmapUri };
    }
    LV2_URID map(const char* uri)
    {
        auto found = ids.find(uri);
        if (found != ids.end())
            return found->second;
        uris.push_back(uri);
        return ids[uri] = static_cast<LV2_URID>(uris.size());
    }
    const char* unmap(LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }
    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*>(h)->map(uri); }
    static const char* unmapUri(LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridTable*>(h)->unmap(id); }
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// Starts the processing instance as a host does: the four audio ports on `audio`
// (buffers of `frames` or more), the twelve controls on `ports` at the defaults the
// bundle declares and the latency output after them (17 or more values), then
// activates it and runs `frames`.
inline void startAsHost(const LV2_Descriptor* plugin, LV2_Handle dsp, std::vector<std::vector<float>>& audio,
                        std::vector<float>& ports, uint32_t frames = 256)
{
    for (uint32_t p = 0; p < 4; ++p)
        plugin->connect_port(dsp, p, audio[p].data());
    const float defaults[12] = {1, 5, 5, 5, 5, 5, 5, 0, 1, 1, 0, 1};
    for (uint32_t c = 0; c < 12; ++c)
        ports[4 + c] = defaults[c];
    for (uint32_t p = 4; p < 17; ++p)
        plugin->connect_port(dsp, p, &ports[p]);
    plugin->activate(dsp);
    plugin->run(dsp, frames);
}

// The bank text the plug-in's save() stores: an atom:String with its
// terminating zero, the text being what comes before it.
inline std::string savedBank(const LV2_State_Interface* state, LV2_Handle instance)
{
    std::string value;
    state->save(
        instance,
        [](LV2_State_Handle handle, uint32_t, const void* bytes, size_t size, uint32_t, uint32_t) {
            static_cast<std::string*>(handle)->assign(static_cast<const char*>(bytes), size);
            return LV2_STATE_SUCCESS;
        },
        &value, LV2_STATE_IS_POD, nullptr);
    return value.empty() ? value : std::string(value.c_str());
}

// Offers `text` as the bank to the plug-in's restore(), as a host (or a
// hostile file) hands it over: of `type`, with its terminating zero unless
// told otherwise.
inline LV2_State_Status restoreBank(const LV2_State_Interface* state, LV2_Handle instance, UridTable& urids,
                                    std::string text, const char* type = LV2_ATOM__String, bool terminate = true)
{
    struct Offered
    {
        LV2_URID key;
        std::string value;
        uint32_t type;
    };
    if (terminate)
        text.push_back('\0');
    Offered offered{ urids.map("urn:corvanerudu:tarvex#bank"), text, urids.map(type) };
    return state->restore(
        instance,
        [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
            auto* offered = static_cast<Offered*>(handle);
            if (key != offered->key)
                return nullptr;
            *size = offered->value.size();
            *type = offered->type;
            *flags = LV2_STATE_IS_POD;
            return offered->value.data();
        },
        &offered, 0, nullptr);
}

} // namespace tarvex::test
