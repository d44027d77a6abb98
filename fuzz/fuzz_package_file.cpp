// Reads arbitrary bytes as a resource package and as an installed-package record. No input may
// crash, hang or allocate without bound; a loaded package holds no more groups and entries
// than a package may, every entry's bytes lie inside the input, and no text holds a zero
// character.
#include <cstddef>
#include <cstdint>

#include "FuzzPackageSupport.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/PackageFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)EnumerateImageCodecs();  // without the tables only previews are refused
  static FuzzPackageApp app;
  LoadFuzzPackageStrings(&app);
  WriteFuzzPackageSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != kStatusOk) return 0;
  (void)CKV3PackageFile::IsPackageFile(stream);
  CKV3PackageFile package;
  if (package.Load(&stream) == kStatusOk) {
    if (static_cast<uint32_t>(package.Groups().Count()) > kMaxPackageGroups) __builtin_trap();
    uint32_t entries = 0;
    for (const CKV3PackageFileGroup* group : package.Groups()) {
      for (const CKV3PackageFileGroupData* entry : group->Entries()) {
        ++entries;
        // A text ends at its zero character: no path holds one.
        if (entry->GetPathText().HasNul()) __builtin_trap();
        if (entry->HasBytes() &&
            (entry->BytesOffset() > size || entry->BytesLength() > size - entry->BytesOffset()))
          __builtin_trap();
      }
      if (group->GetName().GetLength() > kMaxPackageTextUnits || group->GetName().HasNul())
        __builtin_trap();
    }
    if (entries > kMaxPackageEntries) __builtin_trap();
    if (package.GetName().HasNul() || package.GetByline().HasNul()) __builtin_trap();
  }
  gCString name, byline, description;
  CImage preview;
  gCArray<gCString> lines;
  (void)CKV3PackageFile::ReadInfo(&stream, &name, &byline, &description, &preview, &lines);
  (void)CKV3PackageFile::ReadInfo(&stream, &name, nullptr, nullptr, nullptr, nullptr);
  return 0;
}
