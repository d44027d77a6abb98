#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// The record the command handler fills for the layer commands that carry an object, a mode,
// an index, a value and a text.
struct CommandRequest {
  void* object = nullptr;
  uint32_t mode = 0;
  int32_t index = -1;
  uint32_t value = 0;
  gCString text;
};
