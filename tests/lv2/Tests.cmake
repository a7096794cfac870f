# The LV2 bundle through lilv, as hosts load it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TARVEX_LILV REQUIRED IMPORTED_TARGET GLOBAL lilv-0)
target_link_libraries(${_target} PRIVATE PkgConfig::TARVEX_LILV)
