# Installing and packaging the built tree (cmake/TarvexInstall.cmake wires the
# binaries in): `ctest -L install` runs them alone.
set(_test_properties LABELS install TIMEOUT 300)
