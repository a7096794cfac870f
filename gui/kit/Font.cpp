#include "gui/kit/Font.h"

#include "gui/kit/DrawContext.h"
#include "gui/kit/Preload.h"

#include <fontconfig/fontconfig.h>

namespace tarvex {

namespace {

// A 1x1 surface whose context measures text outside any drawing; user-interface thread only.
// Both are given back when the code is unloaded (hosts load and unload plug-ins many times).
struct MeasuringContext
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    DrawContext context {surface};
    ~MeasuringContext() { cairo_surface_destroy(surface); }
};

DrawContext& measuringContext()
{
    static MeasuringContext measuring;
    return measuring.context;
}

} // namespace

double Font::getStringWidth(const std::string& utf8) const
{
    Preload::finish();
    DrawContext& context = measuringContext();
    context.setFont(*this);
    return context.getStringWidth(utf8);
}

std::string resolveFontFamily(const std::string& family)
{
    std::string result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern == nullptr)
        return result;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult matchResult = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &matchResult);
    if (match != nullptr)
    {
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
            result = reinterpret_cast<const char*>(name);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

} // namespace tarvex
