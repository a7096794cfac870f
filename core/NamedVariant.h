#pragma once

// NamedVariant needs a complete Variant and Variant's object payload names
// NamedVariant, so both live in one header.
#include "core/Variant.h"
