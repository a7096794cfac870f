# Installation as a Linux audio program, and the Debian package (cpack -G DEB).
#
#   cmake --build build/release
#   cmake --install build/release --prefix /usr/local
#   cd build/release && cpack -G DEB          # tarvex_<version>_amd64.deb for /usr
#
# Every destination is relative to the prefix: nothing lands outside it.
# Hosts look for plug-ins in <prefix>/lib/vst and <prefix>/lib/lv2 whatever the
# multiarch library folder is, so those two are fixed.
include(GNUInstallDirs)

# Installing and packaging take what is built and build nothing themselves
# (cpack would otherwise build every test and benchmark first).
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

# Debian's documentation files; harmless under any other prefix.
set(_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${TARVEX_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/debian/changelog > ${_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
  VERBATIM)
add_custom_target(tarvex_changelog ALL DEPENDS ${_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${_changelog} DESTINATION ${TARVEX_INSTALL_DOC_DIR})

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvex)
set(CPACK_PACKAGE_VENDOR "Corvane Rudu")
set(CPACK_PACKAGE_CONTACT "Corvane Rudu <support@corvanerudu.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.corvanerudu.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run time, beyond the libraries: a JACK server for tarvex, a file chooser for
# the editor's Load and Save.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "jackd2 | pipewire-jack | jackd, zenity | kdialog")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack gives a package with a shared object under /usr/lib maintainer scripts
# that run ldconfig, and a postrm keeps a removed package's record until purge.
# The plug-in is loaded by path, never through the linker's cache: naming
# postinst and postrm as extra control files that do not exist turns both off.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/no-scripts/postinst ${CMAKE_BINARY_DIR}/packaging/no-scripts/postrm)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "JFET hi-gain guitar preamp simulation (VST plug-in and JACK program)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvex is a circuit-level simulation of a guitar preamp made of four JFET
stages and a source follower, with a passive tone stack (Bass, Lo Mids,
Hi Mids, Treble, Volume, Shape). Each stage is solved from its circuit
values; the chain runs in double precision at 2, 4 or 8 times the host rate.
.
This package holds the VST 2.4 plug-in (in /usr/lib/vst), the LV2 bundle
with its editor and presets (in /usr/lib/lv2), the standalone
JACK program tarvex with its desktop entry, the offline renderer
tarvex-render, the demo DI writer tarvex-make-di and a factory bank of
presets from clean to saturated lead.")
include(CPack)

# The installation and package tests (tests/install) install and package this
# build tree's binaries. An LV2 bundle is checked when TARVEX_LV2_BUNDLE_DIR
# names its folder in the build tree.
if(TARGET tarvex_install_tests)
  add_dependencies(tarvex_install_tests Tarvex tarvex-render tarvex-make-di tarvex_manual_pages tarvex_changelog)
  if(TARGET TarvexLV2)
    add_dependencies(tarvex_install_tests TarvexLV2)
  endif()
  set(_standalone 0)
  if(TARGET tarvex)
    set(_standalone 1)
    add_dependencies(tarvex_install_tests tarvex tarvex_icons)
  endif()
  target_link_libraries(tarvex_install_tests PRIVATE PkgConfig::SNDFILE)
  target_compile_definitions(tarvex_install_tests PRIVATE
    TARVEX_BUILD_DIR="${CMAKE_BINARY_DIR}"
    TARVEX_CMAKE="${CMAKE_COMMAND}"
    TARVEX_CPACK="${CMAKE_CPACK_COMMAND}"
    TARVEX_VERSION="${PROJECT_VERSION}"
    TARVEX_HAS_STANDALONE=${_standalone})
  if(DEFINED TARVEX_LV2_BUNDLE_DIR)
    target_compile_definitions(tarvex_install_tests PRIVATE TARVEX_LV2_BUNDLE_DIR="${TARVEX_LV2_BUNDLE_DIR}")
  endif()
endif()
