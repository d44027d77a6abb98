#pragma once
// What the package targets share: an application whose string table holds the folder texts
// (so every kind has its user folder), the codec tables for previews, and seeds from our own
// package writer.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/shell/CApp.h"
#include "framework/shell/ResourceWriter.h"
#include "ui/packages/CKV3PackageWriter.h"

class FuzzPackageApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  gCStatus TickOnce() override { return kStatusOk; }
};

inline void LoadFuzzPackageStrings(CApp* app) {
  const std::vector<std::pair<uint32_t, const char*>> rows = {
      {284, "Content"},
      {220, "Resources:Custom Pickers:|Custom Pickers"},
      {221, "Resources:Canvas Presets:|Canvas Presets"},
      {223, "Resources:Paper Grains:|Paper Grains"},
      {226, "Resources:Size Presets:|Size Presets"},
      {231, "Resources:Stencils:|Stencils"},
      {233, "Resources:Stickers:|Stickers"},
      {227, "Resources:Samples:|Samples"},
      {234, "Resources:Tool Presets:|Tool Presets"},
      {288, "Resources:Packages:|Packages"},
      {293, "Scripts:"},
      {150156, "Resources:Gradients:|Gradients"},
      {150165, "Resources:Patterns:|Patterns"},
      {109021, "Stickers"},
      {3000000568u, "a|b|c|d|e|f|g|h|i"},
  };
  for (const auto& [id, text] : rows) {
    gCString value;
    (void)value.AssignUtf8(text);
    gCMemFile record;
    if (WriteStringRecord(&record, id, gCString(), value) != kStatusOk) continue;
    (void)app->GetStringTable().Load(&record, 1);  // a missing text only leaves a kind out
  }
}

inline std::vector<uint8_t> FuzzPackageBytes(CKV3PackageWriter& writer) {
  gCMemFile out;
  if (writer.WriteTo(&out) != kStatusOk) return {};
  const auto* data = out.GetData();
  return std::vector<uint8_t>(data, data + out.GetSize());
}

// Packages our writer makes: groups of several kinds, a preview, hostile names.
inline void WriteFuzzPackageSeeds() {
  {
    CKV3PackageWriter writer;
    writer.SetName(gCString(u"Garden"));
    writer.SetByline(gCString(u"Anna"));
    writer.SetDescription(gCString(u"Flowers"));
    CImage preview(4, 4);
    (void)writer.SetPreview(&preview);  // a seed without its picture is still a seed
    const int32_t sheets = writer.AddGroup(1, gCString(u"Garden:Spring"));
    const int32_t tools = writer.AddGroup(2, gCString(u"Mine"), 4900);
    const int32_t words = writer.AddGroup(0, gCString(u"DE"));
    (void)writer.AddBytes(sheets, gCString(u"flowers.kst"), "FLOWERS", 7);
    (void)writer.AddBytes(sheets, gCString(u"leaf.kst"), "", 0);
    (void)writer.AddBytes(tools, gCString(u"soft.kpr"), "SOFT", 4);
    (void)writer.AddBytes(words, gCString(u"system.bsf"), "DE", 2);
    WriteFuzzSeed("package", FuzzPackageBytes(writer));
  }
  {
    CKV3PackageWriter writer;
    const int32_t up = writer.AddGroup(3, gCString(u"..:..:x"));
    const int32_t odd = writer.AddGroup(1, gCString(u"a:b"));
    (void)writer.AddBytes(up, gCString(u"x.png"), "X", 1);
    (void)writer.AddBytes(odd, gCString(u"..\\..\\y.png"), "Y", 1);
    (void)writer.AddBytes(odd, gCString(u"a\u0001b"), "Z", 1);
    WriteFuzzSeed("hostile", FuzzPackageBytes(writer));
  }
}
