// One definition per test binary: the window tests of the rig's strip draw text.
#include "tests/gui/LsanSuppressions.h"
