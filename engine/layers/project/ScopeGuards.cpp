/*
 * One shared count follows the suppressors' lifetimes, so nested ones add up.
 */
#include "engine/layers/project/ScopeGuards.h"

namespace {
uint32_t gSuppressCount = 0;
}  // namespace

PressAndHoldSuppressor::PressAndHoldSuppressor() { ++gSuppressCount; }

PressAndHoldSuppressor::~PressAndHoldSuppressor() {
  // At 0 the unsigned count would wrap to 4294967295.
  if (gSuppressCount > 0) --gSuppressCount;
}

uint32_t PressAndHoldSuppressor::GetCount() { return gSuppressCount; }
