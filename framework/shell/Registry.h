#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// The application's preference values: a text or a u32 under a key path and a value name, for
// the user or for the machine. Every failure is kStatusPreference and leaves the out value
// untouched: a missing key or value, a value of the other type, an empty text, or a value that
// cannot be written (the machine's values are read-only).
gCStatus GetUserRegString(const gCString& key, const gCString& name, gCString& out);
gCStatus GetUserRegDword(const gCString& key, const gCString& name, uint32_t& out);
gCStatus SetUserRegString(const gCString& key, const gCString& name, const gCString& text);
gCStatus SetUserRegDword(const gCString& key, const gCString& name, uint32_t value);
gCStatus GetMachineRegString(const gCString& key, const gCString& name, gCString& out);
gCStatus GetMachineRegDword(const gCString& key, const gCString& name, uint32_t& out);
gCStatus SetMachineRegString(const gCString& key, const gCString& name, const gCString& text);
gCStatus SetMachineRegDword(const gCString& key, const gCString& name, uint32_t value);
