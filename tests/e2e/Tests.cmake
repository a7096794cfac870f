# The editor in a real X server, driven with xdotool through the loaded
# plug-in: `ctest -L e2e` runs them alone. Each test starts its own Xvfb.
set(_test_properties LABELS e2e TIMEOUT 120)
