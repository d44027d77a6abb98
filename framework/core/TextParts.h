#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// Small text steps shared by the file-type and path code, each reporting exhaustion so callers
// never carry on with a silently shortened text.

inline std::u16string_view TextView(const gCString& text) {
  return std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength()));
}

// Appends the units. kStatusOk, or kStatusNoMemory with `out` unchanged.
inline gCStatus AppendText(gCString& out, std::u16string_view text) {
  if (text.empty()) return 0;
  const int64_t length = out.GetLength();
  if (out.Reserve(length + static_cast<int64_t>(text.size())) != 0) return kStatusNoMemory;
  std::memcpy(out.Buffer() + length, text.data(), text.size() * sizeof(char16_t));
  out.SetLength(length + static_cast<int64_t>(text.size()));
  return 0;
}

// Makes `out` the parts joined. kStatusOk, or kStatusNoMemory with `out` unchanged.
inline gCStatus AssignJoined(gCString& out, std::initializer_list<std::u16string_view> parts) {
  gCString joined;
  for (std::u16string_view part : parts)
    if (AppendText(joined, part) != 0) return kStatusNoMemory;
  out = std::move(joined);
  return 0;
}

inline char16_t LowerAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}

// Equal but for the case of A to Z.
inline bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Tab, space, line feed and carriage return.
inline bool IsLineBlank(char16_t unit) {
  return unit == u'\t' || unit == u' ' || unit == u'\n' || unit == u'\r';
}

inline std::u16string_view TrimLineBlanks(std::u16string_view text) {
  while (!text.empty() && IsLineBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsLineBlank(text.back())) text.remove_suffix(1);
  return text;
}

// What follows the first '.', or the whole text when it has none.
inline std::u16string_view AfterFirstDot(std::u16string_view text) {
  const size_t dot = text.find(u'.');
  return dot == std::u16string_view::npos ? text : text.substr(dot + 1);
}

// Calls `visit` with every field between the separators, empty fields included (an empty text
// is one empty field). Stops early when `visit` returns true, and then returns true.
template <typename Visit>
bool AnyField(std::u16string_view text, std::u16string_view separators, Visit visit) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && separators.find(text[i]) == std::u16string_view::npos) continue;
    if (visit(text.substr(start, i - start))) return true;
    start = i + 1;
  }
  return false;
}
