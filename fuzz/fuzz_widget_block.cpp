// Reads arbitrary bytes as a resource file of widget trees and builds every widget record in
// it, the ways the program does: through the factory by name and kind, by the first record of
// a name, and as a backdrop. No input may crash, hang, recurse without bound, leak or allocate
// beyond what the bytes can hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/WidgetFactory.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

constexpr int32_t kMaxEntries = 32;

const char* const kTrees[] = {
    R"({"kind":"bkdp","id":1,"name":"main","chunks":[{"tag":"colr","u32":"0xFF203040"},
        {"tag":"curs","text":"arrow|1,2"},{"tag":"dcur","text":"arrow"},{"tag":"fscr","i32":1},
        {"tag":"hier","children":[{"kind":"wdgt","id":2,"name":"panel","chunks":[
          {"tag":"vsbl","u32":1},{"tag":"usrd","text":"2|real|0.5"},{"tag":"xszr","u32":2},
          {"tag":"hier","children":[{"kind":"cowg","id":3,"name":"swatch","chunks":[
            {"tag":"colr","u32":1}]},{"ref":"arrow","kind":"wdgt"}]}]}]}]})",
    R"({"kind":"wdgt","id":4,"name":"arrow","chunks":[{"tag":"opac","u32":128},
        {"tag":"hier","children":[{"kind":"imwg","id":5,"name":"icon","chunks":[
          {"tag":"stim","i32":1},{"tag":"imsh","i32":1}]}]}]})",
    // Every effect record, in each list.
    R"({"kind":"cowg","id":6,"name":"effects","chunks":[{"tag":"xsiz","f32":40},
        {"tag":"ysiz","f32":30},{"tag":"vsbl","u32":1},
        {"tag":"shad","effect":{"index":0,"colour":"0x00102030","radius":4,"xOffset":3,
          "yOffset":-2,"opacity":200,"clip":2,"list":0}},
        {"tag":"glow","effect":{"index":1,"colour":"0x00FFE080","radius":2.5,"xOffset":0,
          "yOffset":0,"opacity":100,"clip":1,"list":1}},
        {"tag":"ctot","effect":{"index":2,"colour":0,"radius":1,"xOffset":1,"yOffset":1,
          "opacity":255,"list":2}},
        {"tag":"brde","effect":{"index":3,"topColour":"0xA0FFFFFF","leftColour":"0xA0FFFFFF",
          "rightColour":"0x80000000","bottomColour":"0x80000000","topActive":1,"leftActive":0,
          "rightActive":2,"bottomActive":1,"edgeStyle":4,"width":1,"opacity":255,"list":7}},
        {"tag":"grdf","effect":{"index":0,"angle":0.875,"blend":5,"type":2,"centreX":0.25,
          "centreY":0.75,"points":[{"colour":"0xFF000000","location":0},
          {"colour":"0x80FF0000","location":0.5},{"colour":"0xFFFFFFFF","location":1}],
          "opacity":128,"list":1}},
        {"tag":"hier","children":[{"kind":"imwg","id":7,"name":"shaped","chunks":[
          {"tag":"shad","effect":{"index":0,"colour":0,"radius":2,"xOffset":1,"yOffset":1,
            "opacity":255,"clip":0,"list":0}}]}]}]})",
    // A single-line edit with the label's chunks and its own.
    R"({"kind":"tewg","id":8,"name":"edit","chunks":[{"tag":"xsiz","f32":80},
        {"tag":"ysiz","f32":20},{"tag":"fsiz","f32":12.5},{"tag":"fbld","i32":1},
        {"tag":"fjst","text":"centre"},{"tag":"tex+","effect":{"id":5,"entry":1}},
        {"tag":"txcl","u32":"0xFF102030"},{"tag":"txls","text":"words"},{"tag":"txlx","i32":1},
        {"tag":"imls","text":"frames"},{"tag":"imlx","i32":0},{"tag":"stim","i32":1}]})",
};

std::vector<uint8_t> MakeSeed() {
  Manifest manifest;
  manifest.version = 3;
  std::string error;
  for (const char* tree : kTrees) (void)ParseWidgetSource("seed", tree, &manifest.blocks, &error);
  gCMemFile stream;
  (void)WriteManifest(manifest, &stream);
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The program's start-up adds the edit to the factory's kinds.
  (void)RegisterTxEdWidgetKind();  // an empty table always takes it
  WriteFuzzSeed("widgets", MakeSeed());
  InstallAppResourceHosts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile file;
  if (size > 0 && file.WriteBytes(data, size) != 0) return 0;
  ResourceIndex index;
  (void)LoadResourceIndex(&index, &file);
  AppResourceSet set;
  set.systemFile = &file;
  set.systemIndex = &index;
  SetAppResources(&set);
  for (int32_t i = 0; i < index.Count() && i < kMaxEntries; ++i) {
    const ResourceIndexEntry* entry = index.GetEntry(i);
    uint32_t tag = 0;
    (void)file.Seek(entry->offset);
    (void)file.ReadUInt32(&tag);
    delete ConstructWidget(entry->name, tag, nullptr, &file);
    delete ConstructWidgetFromRes(entry->name, &file);
    CBackdrop backdrop;
    (void)backdrop.LoadById(entry->id, &file, &index);
  }
  SetAppResources(nullptr);
  HeadlessMessageBoxes().Clear();
  return 0;
}
