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

# Manual pages, gzipped as Debian wants them.
find_program(TARVEX_GZIP gzip REQUIRED)
set(_manPages "")
foreach(_name tarvex tarvex-render tarvex-make-di)
  set(_page ${CMAKE_BINARY_DIR}/man/${_name}.1.gz)
  add_custom_command(OUTPUT ${_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${TARVEX_GZIP} -9nc ${CMAKE_SOURCE_DIR}/doc/man/${_name}.1 > ${_page}
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/man/${_name}.1
    VERBATIM)
  list(APPEND _manPages ${_page})
endforeach()
add_custom_target(tarvex_manual_pages ALL DEPENDS ${_manPages})
install(FILES ${_manPages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The standalone's desktop entry, with its icon drawn by the artwork generator.
if(TARGET tarvex AND TARGET tarvex-make-artwork)
  set(_icons ${CMAKE_BINARY_DIR}/icons/hicolor)
  add_custom_command(OUTPUT ${_icons}/256x256/apps/tarvex.png
    COMMAND tarvex-make-artwork --icons ${_icons}
    DEPENDS tarvex-make-artwork
    VERBATIM)
  add_custom_target(tarvex_icons ALL DEPENDS ${_icons}/256x256/apps/tarvex.png)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/tarvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${_icons} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# The installation tests (tests/install) install this build tree's binaries.
# An LV2 bundle is checked when TARVEX_LV2_BUNDLE_DIR names its folder in the
# build tree.
if(TARGET tarvex_install_tests)
  add_dependencies(tarvex_install_tests Tarvex tarvex-render tarvex-make-di tarvex_manual_pages)
  set(_standalone 0)
  if(TARGET tarvex)
    set(_standalone 1)
    add_dependencies(tarvex_install_tests tarvex tarvex_icons)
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
