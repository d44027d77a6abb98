#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/gCString.h"

// The packer's text sources: UTF-8 lines of fields separated by blanks. A field in double
// quotes may hold blanks; inside it \" stands for a quote and \\ for a backslash, and nothing
// else may follow a backslash. Blank lines and lines whose first field starts with '#' are
// skipped. A source may not hold a NUL byte, a byte-order mark, a carriage return other than
// at a line's end, or bytes that are not UTF-8.

struct SourceField {
  std::string text;  // UTF-8, quotes and escapes resolved
  bool quoted = false;
};

struct SourceLine {
  uint32_t number = 0;
  bool indented = false;  // started with a blank
  std::vector<SourceField> fields;
};

// Reads and splits a whole source. False with `error` ("file:line: what") on failure.
bool ReadSourceLines(const std::string& path, std::vector<SourceLine>* lines, std::string* error);
bool SplitSourceText(const std::string& name, const std::string& text,
                     std::vector<SourceLine>* lines, std::string* error);

// A u32 written in decimal or as 0x followed by hex digits, nothing else.
bool ParseU32(const std::string& text, uint32_t* value);

// The field as UTF-16; false when it holds a unit the resource readers could not give back.
bool ToStorableText(const std::string& utf8, gCString* out);

// "file:line: what".
std::string SourceError(const std::string& name, uint32_t line, const std::string& what);

// The whole file, bytes as they are. False when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);
