# Installing and packaging the built tree (cmake/TarvexInstall.cmake wires the
# binaries in): `ctest -L install` runs them alone.
# Among the longest tests: COST starts them first, so that a run does not end waiting on them.
set(_test_properties LABELS install TIMEOUT 300 COST 40)
