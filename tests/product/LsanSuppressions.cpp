// One definition per test binary: the window tests draw text.
#include "tests/gui/LsanSuppressions.h"
