#pragma once
#include <string>

#include "framework/core/gCString.h"

// A string's text as the standard type, so tests can compare and print it.
inline std::u16string Str(const gCString& s) {
  return std::u16string(s.Text(), static_cast<size_t>(s.GetLength()));
}
