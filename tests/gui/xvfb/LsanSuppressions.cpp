// One definition per test binary.
#include "../LsanSuppressions.h"
