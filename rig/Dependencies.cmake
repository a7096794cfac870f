# Partitioned convolution from zita-convolver (FFTW underneath, whose
# single-precision plans also make the built-in cabinets' minimum-phase
# responses), impulse response files through libsndfile, their rates changed
# by libsamplerate.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::TARVEX_RIG_DEPS)
  pkg_check_modules(TARVEX_RIG_DEPS REQUIRED IMPORTED_TARGET GLOBAL sndfile samplerate fftw3f)
endif()
find_library(TARVEX_ZITA_CONVOLVER zita-convolver REQUIRED)
# The planner made thread-safe (rig/Fftw.h) lives in FFTW's threads library.
find_library(TARVEX_FFTW3F_THREADS fftw3f_threads REQUIRED)
target_link_libraries(${name} PUBLIC ${TARVEX_ZITA_CONVOLVER} ${TARVEX_FFTW3F_THREADS} PkgConfig::TARVEX_RIG_DEPS pthread)
