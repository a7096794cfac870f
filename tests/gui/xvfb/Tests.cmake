# These tests start their own X server: `ctest -L xvfb` runs them alone.
set(_test_properties LABELS xvfb)
