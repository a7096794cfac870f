# The bundle in LV2 hosts from Debian, run as programs: lv2file against
# tarvex-render, jalv.gtk3 with a JACK server and an X server of the test's
# own. `ctest -L lv2hosts` runs them alone; each skips when its host is not
# installed.
# jalv's JACK server takes its turn with the standalone's.
set(_test_properties LABELS lv2hosts RESOURCE_LOCK jackd TIMEOUT 120)
find_package(X11 REQUIRED)
target_sources(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/standalone/JackTestSupport.cpp)
target_link_libraries(${_target} PRIVATE PkgConfig::SNDFILE PkgConfig::JACK X11::X11 ${CMAKE_DL_LIBS})
add_dependencies(${_target} tarvex-render)
target_compile_definitions(${_target} PRIVATE TARVEX_RENDER="$<TARGET_FILE:tarvex-render>")
