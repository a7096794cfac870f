# The editor in a real X server, driven with xdotool through the loaded
# plug-in: `ctest -L e2e` runs them alone. Each test starts its own Xvfb.
# Among the longest tests: COST starts them first, so that a run does not end waiting on them.
set(_test_properties LABELS e2e TIMEOUT 120 COST 20)
