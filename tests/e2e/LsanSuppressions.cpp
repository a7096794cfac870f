// One definition per test binary: the suppressions of the GUI tests.
#include "tests/gui/LsanSuppressions.h"
