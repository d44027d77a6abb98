/*
 * Takes the last name from a path, checks single names, and splits colon paths into levels that
 * each pass that check.
 */
#include "ui/packages/PackageNames.h"

gCString PackageBaseName(const gCString& path) {
  // For "C:\Art\leaf.png" start moves to 2, 3 and then 7, which leaves "leaf.png".
  int64_t start = 0;
  for (int64_t i = 0; i < path.GetLength(); ++i) {
    const char16_t unit = path.CharAt(i);
    // A maker's path of any system: '\\' and a drive's or an older system's ':' part folders too.
    if (unit == u'/' || unit == u'\\' || unit == u':') start = i + 1;
  }
  return path.MidToEnd(start);
}

PackageNameFault CheckPackageName(const gCString& name) {
  if (name.IsEmpty() || name == u"." || name == u"..") return PackageNameFault::kEmpty;
  for (int64_t i = 0; i < name.GetLength(); ++i) {
    const char16_t unit = name.CharAt(i);
    if (unit < 0x20 || unit == 0x7F) return PackageNameFault::kControl;
    if (unit == u'/' || unit == u'\\') return PackageNameFault::kSeparator;
  }
  const gCByteString bytes = name.ToUtf8();
  // The limit counts UTF-8 bytes, not char16_t units, so a name with accents reaches it sooner.
  if (bytes.Failed() || bytes.Size() > kMaxPackageNameBytes) return PackageNameFault::kTooLong;
  return PackageNameFault::kNone;
}

PackageNameFault SplitPackageFolderPath(const gCString& colonPath, gCArray<gCString>* parts) {
  if (parts == nullptr) return PackageNameFault::kEmpty;
  // Gathered apart, so that a refusal leaves `*parts` untouched.
  gCArray<gCString> levels;
  int64_t start = 0;
  const int64_t length = colonPath.GetLength();
  // Runs one past the end so that the last level needs no colon: "A:B" gives two levels, while
  // "A::B" stops at the empty one with kEmpty.
  for (int64_t i = 0; i <= length; ++i) {
    if (i < length && colonPath.CharAt(i) != u':') continue;
    const gCString level = colonPath.Mid(start, i - start);
    start = i + 1;
    // A colon path may end in a colon, as the program's own do ("Resources:Languages:").
    if (level.IsEmpty() && i == length && levels.Count() > 0) break;
    const PackageNameFault fault = CheckPackageName(level);
    if (fault != PackageNameFault::kNone) return fault;
    if (levels.Count() >= kMaxPackageFolderLevels) return PackageNameFault::kTooDeep;
    if (levels.Add(level) != kStatusOk) return PackageNameFault::kTooLong;
  }
  *parts = static_cast<gCArray<gCString>&&>(levels);
  return PackageNameFault::kNone;
}
