# Installation as a Linux audio program.
#
#   cmake --build build/release
#   cmake --install build/release --prefix /usr/local
#
# Every destination is relative to the prefix: nothing lands outside it.
# Hosts look for plug-ins in <prefix>/lib/vst and <prefix>/lib/lv2 whatever the
# multiarch library folder is, so those two are fixed.
include(GNUInstallDirs)

# Installing takes what is built and builds nothing itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TARVEX_INSTALL_VST_DIR lib/vst)
set(TARVEX_INSTALL_BANK_DIR ${CMAKE_INSTALL_DATADIR}/tarvex/banks)
set(TARVEX_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarvex)

# The plug-in is a component of its own: a per-user install (run.sh) puts it
# in ~/.vst, where hosts look, and the rest under ~/.local.
install(TARGETS Tarvex LIBRARY DESTINATION ${TARVEX_INSTALL_VST_DIR} COMPONENT vst)
foreach(_program tarvex tarvex-render tarvex-make-di)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${TARVEX_FACTORY_BANK} DESTINATION ${TARVEX_INSTALL_BANK_DIR})

# The installation tests (tests/install) install this build tree's binaries.
# An LV2 bundle is checked when TARVEX_LV2_BUNDLE_DIR names its folder in the
# build tree.
if(TARGET tarvex_install_tests)
  add_dependencies(tarvex_install_tests Tarvex tarvex-render tarvex-make-di)
  set(_standalone 0)
  if(TARGET tarvex)
    set(_standalone 1)
    add_dependencies(tarvex_install_tests tarvex)
  endif()
  target_link_libraries(tarvex_install_tests PRIVATE PkgConfig::SNDFILE)
  target_compile_definitions(tarvex_install_tests PRIVATE
    TARVEX_BUILD_DIR="${CMAKE_BINARY_DIR}"
    TARVEX_CMAKE="${CMAKE_COMMAND}"
    TARVEX_HAS_STANDALONE=${_standalone})
  if(DEFINED TARVEX_LV2_BUNDLE_DIR)
    target_compile_definitions(tarvex_install_tests PRIVATE TARVEX_LV2_BUNDLE_DIR="${TARVEX_LV2_BUNDLE_DIR}")
  endif()
endif()
