#pragma once
// The sticker manager's tests: a recording interface host over a real library folder tree under
// a temporary $XDG_DATA_HOME, written with our own sheet writer, and recording message targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StickerTestSupport.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedEnvironment.h"

namespace stickmgr {

struct Sent {
  uint32_t id;
  uint64_t a, b;
};

class RecordingTarget final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    sent.push_back({id, a, b});
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Sent& s : sent) n += s.id == id;
    return n;
  }
  std::vector<Sent> sent;
};

// Lists the .stk files of each category folder below $XDG_DATA_HOME/Kolvane/Stickers, sorted.
class RecordingStickerUi final : public StickerUiHost {
 public:
  gCStatus ScanLibrary(const gCString& folder, uint32_t tag,
                       gCArray<StickerLibraryItem*>* items) override {
    ++scans;
    lastFolder = folder;
    lastTag = tag;
    namespace fs = std::filesystem;
    const fs::path root = fs::path(getenv("XDG_DATA_HOME")) / "Kolvane" / "Stickers";
    std::error_code error;
    std::vector<fs::path> categories;
    for (const auto& entry : fs::directory_iterator(root, error))
      if (entry.is_directory()) categories.push_back(entry.path());
    std::sort(categories.begin(), categories.end());
    for (const fs::path& category : categories) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(category, error))
        if (entry.path().extension() == ".stk") files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        auto* item = new StickerLibraryItem();
        EXPECT_EQ(item->category.AssignUtf8(category.filename().string().c_str()), 0u);
        gCString text;
        EXPECT_EQ(text.AssignUtf8(file.string().c_str()), 0u);
        item->path = gCFRef(text);
        EXPECT_EQ(items->Add(item), 0u);
      }
    }
    return kStatusOk;
  }
  void SetSplashStatus(uint32_t id) override { splash.push_back(id); }
  void ReportError(gCStatus status, uint32_t id) override { errors.push_back({status, id}); }
  bool GetLibraryItem(int32_t category, int32_t item, gCFRef* path) override {
    if (category != 0 || item < 0 || item >= static_cast<int32_t>(chosen.size())) return false;
    gCString text;
    EXPECT_EQ(text.AssignUtf8(chosen[size_t(item)].c_str()), 0u);
    *path = gCFRef(text);
    return true;
  }
  void OpenStickerSheet(const uint8_t* id) override { opened.emplace_back(id, id + 16); }
  void NoteRecentItem(const gCFRef&) override { ++recent; }

  int scans = 0;
  gCString lastFolder;
  uint32_t lastTag = 0;
  std::vector<uint32_t> splash;
  std::vector<std::pair<gCStatus, uint32_t>> errors;
  std::vector<std::string> chosen;
  std::vector<std::vector<uint8_t>> opened;
  int recent = 0;
};

// The string table of the test: the sheet header, and the library folder's colon path unless
// `withFolder` is false.
class ManagerStrings {
 public:
  explicit ManagerStrings(bool withFolder = true) {
    InstallImageCodecs();
    (void)EnumerateImageCodecs();
    gCMemFile file;
    EXPECT_EQ(WriteStringRecord(&file, 279, gCString(), gCString(sticktest::kHeader)), 0u);
    if (withFolder) {
      EXPECT_EQ(WriteStringRecord(&file, 233, gCString(), gCString(u"Resources:Stickers:")), 0u);
    }
    EXPECT_EQ(WriteStringRecord(&file, 1, gCString(), gCString(u"x")), 0u);
    EXPECT_EQ(strings_.Load(&file, 1), 0u);
    AppResourceSet set;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  ~ManagerStrings() { SetAppResources(nullptr); }

 private:
  gCStringTable strings_;
};

// Everything a manager test stands on: strings, a data folder, the recording host and targets.
class ManagerWorld {
 public:
  explicit ManagerWorld(bool withFolder = true)
      : strings_(withFolder), data_("XDG_DATA_HOME", folder_.Path()) {
    SetStickerUiHost(&ui);
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&uiTarget);
  }
  ~ManagerWorld() {
    SetStickerUiHost(nullptr);
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
  }

  // A complete sheet of `count` discs with the id's first byte set to `idByte`, colours from
  // `colour`.
  static CStickerSheet* MakeSheet(uint8_t idByte, int32_t count, uint32_t colour = 0xC03020) {
    auto* sheet = new CStickerSheet();
    uint8_t id[16] = {};
    id[0] = idByte;
    id[15] = 0x5A;
    sheet->SetId(id);
    for (int32_t i = 0; i < count; ++i)
      EXPECT_EQ(sheet->SetStickerImage(i, 4, sticktest::Disc(12 + 2 * i, colour + uint32_t(i))),
                0u);
    sheet->SetSheetSize({64 * count, 64});
    // Sheets in use are complete: the copy is read back, as a painting's sheet is.
    CStickerSheet* complete = sheet->Clone();
    delete sheet;
    EXPECT_NE(complete, nullptr);
    return complete;
  }

  // Writes a sheet file into a category folder of the library; answers its path.
  std::string WriteLibraryFile(const std::string& category, const std::string& name, uint8_t idByte,
                               int32_t count, uint32_t colour = 0xC03020) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(folder_.Path()) / "Kolvane" / "Stickers" / category;
    fs::create_directories(dir);
    const std::string path = (dir / (name + ".stk")).string();
    CStickerSheet* sheet = MakeSheet(idByte, count, colour);
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path.c_str()), 0u);
    const gCFRef ref(text);
    {
      gCFile file;
      EXPECT_EQ(file.Open(&ref, FileAccessMode::kWrite), 0u);
      EXPECT_EQ(sheet->Write(&file, true), 0u);
    }
    delete sheet;
    return path;
  }

  const std::string& DataFolder() const { return folder_.Path(); }

  RecordingStickerUi ui;
  RecordingTarget engine;
  RecordingTarget uiTarget;

 private:
  ManagerStrings strings_;
  ScopedTempFolder folder_;
  ScopedEnvVar data_;
};

inline uint8_t IdByte(const CStickerSheet* sheet) { return sheet->GetId()[0]; }

// Every cell word of a layer, tile by tile, a missing tile as zeros: what two layers are held
// to byte for byte.
inline std::vector<uint64_t> LayerCellWords(CLayer& layer) {
  std::vector<uint64_t> out;
  CPaintCellMap& map = layer.Cells();
  for (int32_t i = 0; i < map.GetTileCount(); ++i) {
    auto* tile = map.GetTile(i, 1);
    for (int32_t c = 0; c < kPaintTileCells; ++c)
      out.push_back(tile ? PaintCellBits(tile->cells[c]) : 0);
  }
  return out;
}

}  // namespace stickmgr
