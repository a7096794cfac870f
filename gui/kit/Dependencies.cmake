# Cairo draws, fontconfig resolves font families,
# Xlib opens the window (in X11Window.cpp only) and libXext shares its back
# buffer with a local X server (MIT-SHM), zstd unpacks the pictures for
# scaled screens (fast enough to unpack a window's worth as it opens). The kit is linked into
# plug-ins, so none of its symbols is exported.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::TARVEX_GUI_KIT_DEPS)
  pkg_check_modules(TARVEX_GUI_KIT_DEPS REQUIRED IMPORTED_TARGET GLOBAL cairo fontconfig x11 xext libzstd)
endif()
target_link_libraries(${name} PUBLIC PkgConfig::TARVEX_GUI_KIT_DEPS)
set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
