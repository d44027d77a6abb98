#pragma once
#include <cstdint>
#include <string_view>

#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// One name inside a folder: not empty, not "." or "..", and free of '/', '\' and NUL, so
// joining it to a folder can never leave that folder.
bool IsSafePathComponent(std::u16string_view name);
// True when every ':'-separated component of a colon path (colons at both ends aside) is safe.
bool IsSafeColonPath(std::u16string_view colonText);

// A folder. Once set, its text ends with '/', so the text followed by a name is the path of that
// name inside it.
class gCFolderRef : public gCBasePath {
 public:
  gCFolderRef() : gCBasePath(gCString(), PathKind::kFolder) {}
  // The text as it stands, without a '/' added.
  explicit gCFolderRef(const gCString& text) : gCBasePath(text, PathKind::kFolder) {}
  gCFolderRef(const gCFolderRef& other) : gCBasePath(other) {}
  gCFolderRef& operator=(const gCFolderRef& other) {
    gCBasePath::operator=(other);
    return *this;
  }

  // True when the text names an existing folder.
  bool Exists() const override;
  // Makes the folder and every missing folder above it, outermost first. kStatusOk when it
  // exists or was made; kStatusHandled when it has no parent (an unset or relative text);
  // kStatusCreateFailed when the system refuses.
  gCStatus Create() override;
  // Stores the text with a '/' added when it ends without one. An empty text leaves the folder
  // unset rather than naming the root. Always kStatusOk.
  gCStatus SetPath(gCString text) override;

  // Points the folder at a colon path ("Resources:Languages:") under the program folder (base
  // 0) or the support folder. kStatusBadParameter for a component that could leave the base,
  // kStatusInvalidObject when the base folder is not known; the folder is then unchanged.
  gCStatus SetRelative(gCString colonText, uint32_t base);
  // Descends into the sub-folders a colon path names (":Brushes:Oils:"); an empty text changes
  // nothing. kStatusBadParameter for a component that could leave the folder,
  // kStatusInvalidObject for an unset folder.
  gCStatus AppendColonPath(gCString colonText);
  // Sets `out` to the file `name` inside this folder. kStatusBadParameter when the name is not
  // one safe component, kStatusInvalidObject for an unset folder; `out` is then unchanged.
  gCStatus Append(const gCString& name, gCFPath* out) const;
  // kStatusOk with the parent in `out`; kStatusHandled at the root or for a text without a
  // parent.
  gCStatus GetParent(gCFolderRef* out) const;
  // The folder's own name ("Brushes" for /lib/Brushes/); empty for the root or an unset folder.
  void GetName(gCString* out) const;
  // True when the text, compared without ASCII case, equals or begins with the other path's
  // text. An unset other path contains nothing.
  bool IsWithin(const gCBasePath& other) const;
  // The check for anything that writes where outside data points: both texts resolved through
  // the file system (links followed, "." and ".." removed), then compared component by component
  // and case by case. True when this folder is the other one or lies beneath it. A part that does
  // not exist yet is taken as written; one holding "." or ".." makes the answer false.
  bool IsWithinResolved(const gCBasePath& other) const;

  // There are no drive letters here: always empty.
  void GetDriveText(gCString* out) const;
  // The parent's folder text ("/a/" for /a/b/); empty for the root.
  void GetParentFolderText(gCString* out) const;
};
