#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// A string-table source: one entry a line, "<id> <name> <text>", in file order. The id is a
// u32 (decimal or 0x hex) given only once; an empty name is written "".
struct StringEntry {
  uint32_t id = 0;
  gCString name;
  gCString text;
};

bool ParseStringSource(const std::string& name, const std::string& text,
                       std::vector<StringEntry>* entries, std::string* error);
bool ReadStringSource(const std::string& path, std::vector<StringEntry>* entries,
                      std::string* error);

// The records in order. 0, or the writer's code.
gCStatus WriteStringEntries(const std::vector<StringEntry>& entries, gCStream* out);

// A field as the source syntax writes it: quoted, with \" and \\ escaped.
std::string QuoteField(const std::string& utf8);
