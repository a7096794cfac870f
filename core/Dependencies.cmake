# Deflate streams come from zlib, zip archives from libzip; the module's own
# path comes from the dynamic loader.
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::LIBZIP)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
endif()
target_link_libraries(${name} PUBLIC ZLIB::ZLIB PkgConfig::LIBZIP ${CMAKE_DL_LIBS})
