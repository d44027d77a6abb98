#pragma once
// A real sticker manager over a sticker library the test writes: sheet files made by the sheet
// writer in the category folders of a program root, a resource collection bound to the root,
// and an interface host that lists the collection to the manager and hands it out, as the
// program's host does. The engine's answer to 0xFF0010F9 is the manager's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace stickerlibworld {

class LibraryHost final : public StickerUiHost {
 public:
  gCStatus ScanLibrary(const gCString&, uint32_t, gCArray<StickerLibraryItem*>* items) override {
    ++scans;
    for (int32_t c = 0; c < collection.GetCategoryCount(); ++c) {
      CKV3ResourceCategory* category = collection.GetCategoryAt(c);
      for (int32_t i = 0; i < category->GetItemCount(); ++i) {
        auto* item = new StickerLibraryItem();
        item->category = category->GetName();
        item->path = *category->GetItem(i);
        EXPECT_EQ(items->Add(item), 0u);
      }
    }
    return kStatusOk;
  }
  CKV3ResourceCollection* GetLibraryCollection() override { return bound ? &collection : nullptr; }
  void ReportError(gCStatus status, uint32_t textId) override {
    (void)status;
    errors.push_back(textId);
  }

  CKV3ResourceCollection collection;
  bool bound = false;
  int scans = 0;
  std::vector<uint32_t> errors;
};

// Hands out the real manager's answer to the sheet list's question, and the spray tool's
// current sheet.
class ManagerEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == stickermsg::kManager)
      return withManager && manager ? manager->HandleMessage(id, a, b, flag) : 0;
    if (id == 0xFF001100u && b != 0) *reinterpret_cast<CStickerSheet**>(b) = current;
    return 0;
  }
  CStickerManager* manager = nullptr;
  bool withManager = true;
  CStickerSheet* current = nullptr;
};

// Writes a sheet of `count` plain squares with the id's first byte `idByte` to `path`.
inline void WriteSheetFile(const std::string& path, uint8_t idByte, int32_t count) {
  CStickerSheet sheet;
  uint8_t id[16] = {};
  id[0] = idByte;
  id[15] = 0x3C;
  sheet.SetId(id);
  for (int32_t i = 0; i < count; ++i) {
    auto* image = new CImage(8, 8);
    CImNav nav(image);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = 0xFF204060u + static_cast<uint32_t>(i * 16);
    EXPECT_EQ(sheet.SetStickerImage(i, 4, image), 0u);
  }
  sheet.SetSheetSize({16 * count, 16});
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.c_str()), 0u);
  const gCFRef ref(text);
  gCFile file;
  ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), 0u);
  ASSERT_EQ(sheet.Write(&file, true), 0u);
}

// The library below `root`: program/<category>/<name>.kst for each sheet, a user root, the
// collection bound and the manager scanned over it.
class StickerLibrary {
 public:
  struct Sheet {
    const char* category;
    const char* name;  // nullptr: a file that is no sheet
  };
  StickerLibrary() {
    SetStickerUiHost(&host);
    engine.manager = &manager;
  }
  ~StickerLibrary() { SetStickerUiHost(nullptr); }

  void Build(const std::string& root, std::initializer_list<Sheet> sheets,
             std::initializer_list<Sheet> notSheets = {}) {
    namespace fs = std::filesystem;
    uint8_t idByte = 1;
    for (const Sheet& s : sheets) {
      fs::create_directories(root + "/program/" + s.category);
      WriteSheetFile(root + "/program/" + s.category + "/" + s.name + ".kst", idByte++, 2);
    }
    for (const Sheet& s : notSheets) {
      fs::create_directories(root + "/program/" + s.category);
      std::ofstream(root + "/program/" + s.category + "/" + s.name + ".kst") << "no sheet";
    }
    fs::create_directories(root + "/user");
    gCString p, u;
    ASSERT_EQ(p.AssignUtf8((root + "/program/").c_str()), 0u);
    ASSERT_EQ(u.AssignUtf8((root + "/user/").c_str()), 0u);
    const gCFolderRef program(p), user(u);
    // Every file is listed, so a file that is no sheet reaches the menu as a stale entry would.
    host.collection.SetFileFilterCallback(
        [](gCStream*, CKV3ResourceCategory*) -> uint32_t { return 1; });
    ASSERT_EQ(host.collection.Init(0, nullptr, &program, &user, 1, kNoCollectionRecord), 0u);
    host.bound = true;
    ASSERT_EQ(manager.ScanLibrary(), 0u);
  }
  // The place in the manager's library list of the sheet of file category/name, found by
  // walking the list; -1 when it holds none.
  int32_t IndexOf(const std::string& root, const char* category, const char* name) {
    const std::string want = root + "/program/" + category + "/" + name + ".kst";
    const gCArray<CStickerSheet*>& sheets = manager.LibrarySheets();
    for (int32_t i = 0; i < sheets.Count(); ++i) {
      gCString path;
      sheets[i]->GetPath().GetFullPath(&path);
      if (std::string(path.ToUtf8().CStr()) == want) return i;
    }
    return -1;
  }

  LibraryHost host;
  CStickerManager manager;
  ManagerEngine engine;
};

}  // namespace stickerlibworld
