// Reads arbitrary bytes as a package creator project file. No input may crash, hang or allocate
// without bound, the walk tells no file before a group was made current, and the creator's
// rows built from it keep every file under a header of its own group.
#include <cstddef>
#include <cstdint>

#include "FuzzPackageSupport.h"
#include "ui/packages/PackageCreatorProject.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageProjectFile.h"

namespace {

class FuzzProjectSink final : public PackageProjectSink {
 public:
  void OnPreview(CImage&) override {}
  void OnText(PackageProjectChunkType, const gCString& text) override {
    if (text.GetLength() > kMaxPackageTextUnits) __builtin_trap();
  }
  bool OnGroup(uint32_t, const gCString&, uint32_t) override {
    current = true;
    return true;
  }
  void OnFile(const gCString&) override {
    if (!current) __builtin_trap();
  }
  bool current = false;
};

void WriteProjectSeeds() {
  CImage preview(4, 4);
  PackageProject project;
  project.name = gCString(u"Garden");
  project.byline = gCString(u"Anna");
  project.preview = &preview;
  project.groups.push_back({gCString(u"Soft"), 2, 0xB2DFA06Fu, {gCString(u"/p/soft.kpr")}});
  project.groups.push_back(
      {gCString(u"Spring"), 1, 0, {gCString(u"/s/a.kst"), gCString(u"/s/b.kst")}});
  gCMemFile out;
  if (WritePackageProject(out, project) != kStatusOk) return;
  const auto* data = out.GetData();
  WriteFuzzSeed("project", std::vector<uint8_t>(data, data + out.GetSize()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)EnumerateImageCodecs();  // without the tables only previews are refused
  WriteProjectSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != kStatusOk) return 0;
  (void)GetPackageProjectVersion(stream);
  FuzzProjectSink sink;
  (void)ReadPackageProject(stream, sink);
  if (stream.Rewind() != kStatusOk) return 0;
  PackageCreatorProject project;
  (void)project.LoadProject(stream, gCString(u"/fuzz.kpp"));
  uint32_t group = 0;
  bool inGroup = false;
  for (const PackageCreatorRow& row : project.Rows()) {
    if (row.header) {
      if (inGroup && row.groupId <= group) __builtin_trap();  // ids only grow down the list
      group = row.groupId;
      inGroup = true;
    } else if (!inGroup || row.groupId != group) {
      __builtin_trap();
    }
  }
  return 0;
}
