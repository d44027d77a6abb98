#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"

namespace {
// Appends the fields between separators, empty ones included, and returns the array's count.
template <typename IsSeparator>
int32_t AppendFields(const char16_t* text, int64_t length, gCArray<gCString>& out,
                     IsSeparator isSeparator) {
  if (!text || length == 0) return 0;
  gCString field;
  int64_t start = 0;
  for (int64_t i = 0; i <= length; ++i) {
    if (i < length && !isSeparator(text[i])) continue;
    (void)field.AssignN(text + start, i - start);  // a field that cannot be held is left out
    (void)out.Add(field);
    start = i + 1;
  }
  return out.Count();
}
}  // namespace

int32_t gCString::Tokenize(gCArray<gCString>& out, const gCString& separators) const {
  return AppendFields(buffer_, length_, out, [&](char16_t c) { return separators.InSet(c); });
}

int32_t gCString::Split(gCArray<gCString>& out, char16_t separator) const {
  return AppendFields(buffer_, length_, out, [&](char16_t c) { return c == separator; });
}
