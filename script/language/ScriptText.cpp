#include "script/language/ScriptText.h"

bool IsScriptBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

bool ScriptText::StartsWith(const char16_t* prefix) const {
  for (int64_t i = 0; prefix[i]; ++i) {
    if (start_ + i >= end_ || text_[start_ + i] != prefix[i]) return false;
  }
  return true;
}

void ScriptText::TrimFront() {
  while (start_ < end_ && IsScriptBlank(text_[start_])) ++start_;
}

void ScriptText::TrimBack() {
  while (end_ > start_ && IsScriptBlank(text_[end_ - 1])) --end_;
}

int64_t ScriptText::FindOneOf(const char16_t* separators, int64_t from) const {
  for (int64_t i = start_ + (from > 0 ? from : 0); i < end_; ++i) {
    for (const char16_t* s = separators; *s; ++s) {
      if (text_[i] == *s) return i - start_;
    }
  }
  return -1;
}

gCString ScriptText::Rest() const { return Take(Length()); }

gCString ScriptText::Take(int64_t count) const {
  gCString out;
  if (count > Length()) count = Length();
  if (count > 0) (void)out.AssignN(text_ + start_, count);  // empty on exhaustion
  return out;
}
