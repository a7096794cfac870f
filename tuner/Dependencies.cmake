# Pitch detection by aubio's YIN detectors.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::TARVEX_TUNER_DEPS)
  pkg_check_modules(TARVEX_TUNER_DEPS REQUIRED IMPORTED_TARGET GLOBAL aubio)
endif()
target_link_libraries(${name} PUBLIC PkgConfig::TARVEX_TUNER_DEPS)
