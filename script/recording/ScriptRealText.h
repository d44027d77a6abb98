#pragma once

#include "framework/core/gCString.h"

// A real as the script reader takes it back to the same 32-bit float: at most nine significant
// digits, fixed form for every value of one or more (the reader would add a positive exponent
// to the mantissa), and a negative exponent only after a "d." mantissa, the one form the reader
// joins into one number. Whole values beyond the 32-bit integers keep a ".0", which the reader
// would otherwise take as an integer that overflows. Not a number and the infinities are not
// readable at all: they are written as 0.
gCString FormatScriptReal(float value);
