/*
 * Keeps the two stylus set operations in file-local pointers, so both getters return null until
 * the setter has run.
 */
#include "ui/floating/stylus/StylusSetHooks.h"

namespace {
StylusSetOperation g_stylusSetSave = nullptr;
StylusSetOperation g_stylusSetLoad = nullptr;
}  // namespace

void SetStylusSetHooks(StylusSetOperation save, StylusSetOperation load) {
  g_stylusSetSave = save;
  g_stylusSetLoad = load;
}

StylusSetOperation GetStylusSetSave() { return g_stylusSetSave; }
StylusSetOperation GetStylusSetLoad() { return g_stylusSetLoad; }
