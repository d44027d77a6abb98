#pragma once
// What the sticker creator's and floating sheet's tests stand the panes before: the library
// over temporary category folders, an engine that hands the real sticker manager out and
// records the rest, and a creator whose file dialogs answer in code.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "StickerCreatorSupport.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "framework/core/gCCmdTarget.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/StickerCreatorIds.h"

namespace stickcreate {

// The library: the collection's folders, and every ".stk" file in its user categories.
class LibraryHost final : public StickerUiHost {
 public:
  CKV3ResourceCollection* GetLibraryCollection() override { return collection; }
  gCStatus ScanLibrary(const gCString&, uint32_t, gCArray<StickerLibraryItem*>* items) override {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> files;
    for (const auto& category : fs::directory_iterator(root / "user", error))
      for (const auto& entry : fs::directory_iterator(category.path(), error))
        if (entry.path().extension() == ".stk") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      auto* item = new StickerLibraryItem();
      item->category = Utf8Text(file.parent_path().filename().string());
      item->path = gCFRef(Utf8Text(file.string()));
      if (items->Add(item) != kStatusOk) delete item;
    }
    return kStatusOk;
  }
  CKV3ResourceCollection* collection = nullptr;
  std::filesystem::path root;
};

// The engine: the sticker manager for 0xFF0010F9 (none when `manager` is null), every message
// recorded with a copy of the sheet id of 0xFF0010FF.
class CreatorEngine final : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t b;
    std::vector<uint8_t> bytes;
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    Heard heard{id, b, {}};
    if (id == sticker_creator_ids::kMsgManager && b != 0)
      *reinterpret_cast<CStickerManager**>(b) = manager;
    if (id == 0xFF001067u && b != 0 && answerView) *reinterpret_cast<float*>(b) = zoom;
    if (id == 0xFF001068u && b != 0 && answerView) *reinterpret_cast<float*>(b) = rotation;
    if (id == 0xFF00106Au && b != 0) {
      auto* point = reinterpret_cast<float*>(b);
      point[0] = point[0] * 2.0f + 0.25f;  // the view shows the canvas at half size
      point[1] = point[1] * 2.0f + 0.25f;
    }
    if (id == 0xFF001034u) {
      heard_.push_back(heard);
      return prepareAnswer;
    }
    if (id == 0xFF0010F5u && b != 0) {
      placed.push_back(*reinterpret_cast<const StickerAddRequest*>(b));
      heard_.push_back(heard);
      return passPlacement && manager != nullptr ? manager->HandleMessage(id, a, b, 1) : 0;
    }
    if (id == sticker_creator_ids::kMsgSheetSaved && b != 0) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(b);
      heard.bytes.assign(bytes, bytes + 16);
    }
    heard_.push_back(heard);
    return 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Heard& h : heard_) n += h.id == id;
    return n;
  }
  const Heard* Last(uint32_t id) const {
    for (auto it = heard_.rbegin(); it != heard_.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }
  CStickerManager* manager = nullptr;
  bool answerView = false;
  float zoom = 1.0f, rotation = 0.0f;
  int64_t prepareAnswer = 0;
  bool passPlacement = false;
  std::vector<StickerAddRequest> placed;
  std::vector<Heard> heard_;
};

// The title bar as the pane factory gives it.
class TestCreator final : public CKV3StickerCreatorDialog {
 public:
  // The answers of the next file dialogs: a path, or empty for a cancel.
  std::deque<std::string> answers;
  std::vector<uint32_t> asked;

 protected:
  gCStatus AskForFile(uint32_t location, gCFPath* path) override {
    asked.push_back(location);
    if (answers.empty()) return kStatusHandled;
    const std::string answer = answers.front();
    answers.pop_front();
    if (answer.empty()) return kStatusHandled;
    return path->SetPath(Utf8Text(answer));
  }
};

}  // namespace stickcreate
