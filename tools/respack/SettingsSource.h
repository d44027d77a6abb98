#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// A settings source: one record a line, "<tag> <kind> <value>", in file order. Kinds: i32 (a
// whole number, 0x hex allowed), f32 (a decimal number), point (two whole numbers), text (one
// field). The records are written as the settings file holds them.
struct SettingsEntry {
  enum class Kind { kInt32, kFloat, kPoint, kText };
  uint32_t tag = 0;
  Kind kind = Kind::kInt32;
  int32_t integer = 0;
  float real = 0.0f;
  IPoint point{};
  gCString text;
};

bool ParseSettingsSource(const std::string& name, const std::string& text,
                         std::vector<SettingsEntry>* entries, std::string* error);
bool ReadSettingsSource(const std::string& path, std::vector<SettingsEntry>* entries,
                        std::string* error);

// The records in order. 0, or the writer's code.
gCStatus WriteSettingsEntries(const std::vector<SettingsEntry>& entries, gCStream* out);
