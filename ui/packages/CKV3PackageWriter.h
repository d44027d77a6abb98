#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImageBase;
class gCStream;

// Writes resource package files: the header, format version 2, the texts, a PNG preview, a
// random identifier and the groups, each entry with its file's name (never the maker's folders)
// and its bytes. The package creator and the tests make their packages with it.
class CKV3PackageWriter {
 public:
  CKV3PackageWriter();
  ~CKV3PackageWriter();
  CKV3PackageWriter(const CKV3PackageWriter&) = delete;
  CKV3PackageWriter& operator=(const CKV3PackageWriter&) = delete;

  void SetName(const gCString& text) { name_ = text; }
  void SetByline(const gCString& text) { byline_ = text; }
  void SetDescription(const gCString& text) { description_ = text; }
  // Encodes the image as PNG now; 0, or the encoder's status.
  gCStatus SetPreview(CImageBase* image);
  // Keeps this identifier instead of a new random one (a second build of one package).
  void SetIdentifier(const uint8_t identifier[16]);
  const uint8_t* GetIdentifier() const { return identifier_; }

  // A group of `kind` named by the colon path `name`; `toolId` (4900 to 4923) for tool presets,
  // else ignored. Its index, or -1 when memory runs out.
  int32_t AddGroup(uint32_t kind, const gCString& name, uint32_t toolId = 0xFFFFFFFFu);
  // The file at `source`, stored under its name; its bytes are read when the package is written.
  gCStatus AddFile(int32_t group, const gCFPath& source);
  // Bytes from memory, stored under the text after the last "/", "\" or ":" of `name`.
  gCStatus AddBytes(int32_t group, const gCString& name, const void* bytes, uint64_t count);

  // Writes the package to `target` through an atomic save: a failure leaves no partial file
  // and any file already there as it was. 0; 6 for a bad group index given before; 9 when a
  // source file is gone; else the stream's or the save's status.
  gCStatus Write(const gCString& target);
  // Writes the package to an open stream from its position.
  gCStatus WriteTo(gCStream* out);

 private:
  struct Entry;
  struct Group;
  gCStatus EnsureIdentifier();
  gCStatus WriteGroup(gCStream* out, const Group& group);
  gCStatus WriteEntry(gCStream* out, const Entry& entry);

  gCString name_;
  gCString byline_;
  gCString description_;
  unsigned char* preview_ = nullptr;
  uint64_t previewSize_ = 0;
  uint8_t identifier_[16] = {};
  bool hasIdentifier_ = false;
  gCArray<Group*> groups_;
  bool badIndex_ = false;
};
