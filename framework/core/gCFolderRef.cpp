/*
 * Builds, takes apart and compares folder texts, and creates folders on disk. Colon paths are
 * checked before their colons become '/', and the joined result goes through SetPath, which sees
 * to the separator at the end that Append relies on. The parent and name methods work from the
 * stored text, while Exists, Create and IsWithinResolved ask the file system. New paths are put
 * together in locals first, so a refused component or a failed join leaves the old path in place.
 */
#include "framework/core/gCFolderRef.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "framework/core/FileSystem.h"
#include "framework/core/TextParts.h"
#include "framework/core/gCCoreFolders.h"

namespace {

bool EndsWithSeparator(const gCString& text) {
  const char16_t last = text.CharAt(text.GetLength() - 1);
  return last == u'/' || last == u'\\';
}

// The text without one trailing separator.
std::u16string_view WithoutTrailingSeparator(const gCString& text) {
  // The view points into the caller's text, so it must not outlive it. "/" gives an empty view.
  std::u16string_view view = TextView(text);
  if (!view.empty() && (view.back() == u'/' || view.back() == u'\\')) view.remove_suffix(1);
  return view;
}

std::u16string_view TrimColons(std::u16string_view text) {
  while (!text.empty() && text.front() == u':') text.remove_prefix(1);
  while (!text.empty() && text.back() == u':') text.remove_suffix(1);
  return text;
}

// Colons at the ends are converted too: ":Brushes:Oils:" becomes "/Brushes/Oils/". A caller that
// wants no leading '/' trims first.
gCStatus ColonsToSeparators(std::u16string_view colonText, gCString* out) {
  if (AssignJoined(*out, {colonText})) return kStatusNoMemory;
  out->ReplaceChar(u':', u'/');
  return 0;
}

// Resolves a path through the file system: the longest part that exists goes through realpath,
// the rest is appended as written. False when the rest holds "." or "..", which could point
// anywhere once made.
bool ResolveForContainment(const gCString& text, std::string* out) {
  const gCByteString utf8 = text.ToFileName();
  // A relative text is refused, because realpath would resolve it against the process's current
  // folder.
  if (utf8.Failed() || utf8.Size() == 0 || utf8.CStr()[0] != '/') return false;
  std::string existing(utf8.CStr());
  std::string rest;
  char resolved[PATH_MAX];
  // Each failed round moves the last component from `existing` to the front of `rest`. With only
  // /a/b on disk, "/a/b/new/x" leaves `rest` as "x", then "new/x", and realpath then succeeds on
  // "/a/b".
  while (::realpath(existing.c_str(), resolved) == nullptr) {
    // Only a missing part may be taken as written; after another error, such as denied access, the
    // real location is unknown.
    if (errno != ENOENT && errno != ENOTDIR) return false;
    while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
    const size_t slash = existing.rfind('/');
    if (slash == std::string::npos || existing.size() <= 1) return false;
    const std::string component = existing.substr(slash + 1);
    if (component == "." || component == "..") return false;
    if (!component.empty()) rest = rest.empty() ? component : component + "/" + rest;
    // The root's own '/' is kept, so the last attempt is on "/" and not on an empty text.
    existing.erase(slash == 0 ? 1 : slash);
  }
  *out = resolved;
  if (!rest.empty()) {
    if (out->back() != '/') out->push_back('/');
    *out += rest;
  }
  return true;
}

}  // namespace

bool IsSafePathComponent(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // The explicit length 3 brings the NUL into the set; without it the literal would end there and
  // a NUL in a name would pass.
  return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

bool IsSafeColonPath(std::u16string_view colonText) {
  const std::u16string_view inner = TrimColons(colonText);
  // A text that is empty or only colons names no component, so it cannot lead out of a folder.
  if (inner.empty()) return true;
  return !AnyField(inner, u":",
                   [](std::u16string_view component) { return !IsSafePathComponent(component); });
}

bool gCFolderRef::Exists() const { return FolderExists(*this); }

gCStatus gCFolderRef::SetPath(gCString text) {
  if (text.IsEmpty() || EndsWithSeparator(text)) return gCBasePath::SetPath(std::move(text));
  gCString withSeparator;
  if (AssignJoined(withSeparator, {TextView(text), u"/"})) return 0;  // the old text stays
  return gCBasePath::SetPath(std::move(withSeparator));
}

gCStatus gCFolderRef::SetRelative(gCString colonText, uint32_t base) {
  if (!IsSafeColonPath(TextView(colonText))) return kStatusBadParameter;
  gCString folder, relative;
  const gCStatus got = base == 0 ? GetProgramFolder(folder) : GetSecondBaseFolder(folder);
  if (got) return got;
  if (folder.IsEmpty()) return kStatusInvalidObject;
  if (ColonsToSeparators(TextView(colonText), &relative)) return kStatusNoMemory;
  std::u16string_view baseView = TextView(folder);
  // One of two meeting separators is dropped: "/app/" and ":Languages:" give "/app/Languages/",
  // not "/app//Languages/".
  if (relative.CharAt(0) == u'/' && EndsWithSeparator(folder)) baseView.remove_suffix(1);
  gCString joined;
  if (AssignJoined(joined, {baseView, TextView(relative)})) return kStatusNoMemory;
  return SetPath(std::move(joined));
}

gCStatus gCFolderRef::AppendColonPath(gCString colonText) {
  if (colonText.IsEmpty()) return 0;
  if (!IsSafeColonPath(TextView(colonText))) return kStatusBadParameter;
  if (!IsSet()) return kStatusInvalidObject;
  gCString relative, joined;
  // Trimmed so that `relative` has no '/' at either end: ":Brushes:Oils:" under "/lib/" joins to
  // "/lib/Brushes/Oils", and SetPath adds the last '/'.
  if (ColonsToSeparators(TrimColons(TextView(colonText)), &relative)) return kStatusNoMemory;
  if (AssignJoined(joined,
                   {TextView(path_), EndsWithSeparator(path_) ? u"" : u"/", TextView(relative)}))
    return kStatusNoMemory;
  return SetPath(std::move(joined));
}

gCStatus gCFolderRef::Append(const gCString& name, gCFPath* out) const {
  if (!out || !IsSafePathComponent(TextView(name))) return kStatusBadParameter;
  if (!IsSet()) return kStatusInvalidObject;
  gCString joined;
  // No separator is put in between: the stored text must already end with one, as SetPath leaves
  // it.
  if (AssignJoined(joined, {TextView(path_), TextView(name)})) return kStatusNoMemory;
  return out->SetPathByValue(std::move(joined));
}

void gCFolderRef::GetDriveText(gCString* out) const {
  if (out) out->SetLength(0);
}

void gCFolderRef::GetParentFolderText(gCString* out) const {
  if (!out) return;
  out->SetLength(0);
  gCString stripped;
  // The separator goes first so that the split sees "/a/b" and yields "/a/"; with it, the part
  // after the last '/' would be empty.
  if (AssignJoined(stripped, {WithoutTrailingSeparator(path_)}) || stripped.IsEmpty()) return;
  (void)SplitPath(stripped, nullptr, out, nullptr, nullptr);  // the folder stays empty
}

gCStatus gCFolderRef::GetParent(gCFolderRef* out) const {
  gCString drive, parent;
  GetDriveText(&drive);
  GetParentFolderText(&parent);
  // The parent must be a real step up: "/" has none, nor has a text without a separator.
  if (parent.IsEmpty() ||
      parent.GetLength() >= static_cast<int64_t>(WithoutTrailingSeparator(path_).size()))
    return kStatusHandled;
  // A null `out` just asks whether there is a parent.
  if (!out) return 0;
  gCString joined;
  if (AssignJoined(joined, {TextView(drive), TextView(parent)})) return kStatusNoMemory;
  return out->SetPath(std::move(joined));
}

void gCFolderRef::GetName(gCString* out) const {
  if (!out) return;
  const std::u16string_view stripped = WithoutTrailingSeparator(path_);
  // Without a '/' in the text the name is empty, even for a plain "Brushes".
  const size_t slash = stripped.rfind(u'/');
  (void)AssignJoined(
      *out, {slash == std::u16string_view::npos ? std::u16string_view()  // the name stays empty
                                                : stripped.substr(slash + 1)});
}

bool gCFolderRef::IsWithin(const gCBasePath& other) const {
  gCString theirs;
  other.GetPath(&theirs);
  if (theirs.IsEmpty() || theirs.GetLength() > path_.GetLength()) return false;
  // No longer than our own path (just checked), which is held in memory.
  const auto length = static_cast<size_t>(theirs.GetLength());
  // This is a prefix test on characters: the '/' that ends "/a/b/" is what keeps "/a/bc/" from
  // matching it.
  return EqualIgnoringAsciiCase(TextView(path_).substr(0, length), TextView(theirs));
}

bool gCFolderRef::IsWithinResolved(const gCBasePath& other) const {
  gCString theirs;
  other.GetPath(&theirs);
  std::string inner, outer;
  if (!IsSet() || theirs.IsEmpty() || !ResolveForContainment(path_, &inner) ||
      !ResolveForContainment(theirs, &outer))
    return false;
  if (inner == outer) return true;
  // realpath leaves no '/' at the end except for the root. Adding one makes the prefix stop at a
  // component, so "/a/bc" is not within "/a/b".
  if (outer.back() != '/') outer.push_back('/');
  return inner.compare(0, outer.size(), outer) == 0;
}

gCStatus gCFolderRef::Create() {
  // Only absolute folders are made: a relative text would land wherever the process stands.
  if (path_.CharAt(0) != u'/') return kStatusHandled;
  // mkdir would stop reading at the NUL and make a folder with a shorter name.
  if (path_.HasNul()) return kStatusCreateFailed;
  if (Exists()) return 0;
  // The recursion climbs until a folder exists, then makes the missing ones on the way back: with
  // only /a/ there, /a/b/c/ first makes /a/b/, then itself.
  gCFolderRef parent;
  const gCStatus hasParent = GetParent(&parent);
  if (hasParent) return hasParent;
  (void)parent.Create();  // its failure shows again below
  const gCByteString utf8 = path_.ToFileName();
  if (utf8.Failed()) return kStatusNoMemory;
  if (::mkdir(utf8.CStr(), 0777) == 0) return 0;
  // Someone else may have made it meanwhile.
  return errno == EEXIST && Exists() ? kStatusOk : kStatusCreateFailed;
}
