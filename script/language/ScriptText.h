#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// A script line read from the front. Each step moves the start index instead of erasing the
// consumed prefix, so reading a long line costs its length once, not once per token. The text
// viewed must outlive the view and stay unchanged while it is read.
class ScriptText {
 public:
  ScriptText() = default;
  explicit ScriptText(const gCString& text) : text_(text.Text()), end_(text.GetLength()) {}
  ScriptText(const char16_t* text, int64_t length) : text_(text), end_(length) {}

  bool IsEmpty() const { return start_ >= end_; }
  int64_t Length() const { return end_ - start_; }
  // The unit `offset` places from the front, or 0 past the end.
  char16_t At(int64_t offset) const {
    return start_ + offset < end_ && offset >= 0 ? text_[start_ + offset] : u'\0';
  }
  char16_t Front() const { return At(0); }
  const char16_t* Data() const { return text_ + start_; }
  bool StartsWith(const char16_t* prefix) const;

  void Skip(int64_t count) { start_ = count >= Length() ? end_ : start_ + count; }
  void Clear() { start_ = end_; }
  // Drops tab, space, line feed and carriage return from the front, the back or both.
  void TrimFront();
  void TrimBack();
  void Trim() {
    TrimFront();
    TrimBack();
  }

  // Offset of the first unit that is in `separators` (a zero-terminated set), or -1.
  int64_t FindOneOf(const char16_t* separators, int64_t from = 0) const;
  // The rest as a new string; empty on exhaustion.
  gCString Rest() const;
  gCString Take(int64_t count) const;

 private:
  const char16_t* text_ = u"";
  int64_t start_ = 0;
  int64_t end_ = 0;
};

inline constexpr char16_t kScriptBlanks[] = u"\t \n\r";
// Characters that end a name, a member name or a substituted name.
inline constexpr char16_t kScriptNameSeparators[] = u" (<>=-/?~@#^&!.,;':\"\\[]{}+)*%\t\n\r";
// Braces too: a number ends an initialiser list ("{1, 2}") as it ends any expression.
inline constexpr char16_t kScriptNumberSeparators[] = u" \t\n\r()[]{}+=-*/<>,;";

bool IsScriptBlank(char16_t unit);
