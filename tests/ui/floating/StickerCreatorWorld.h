#pragma once
// The sticker creator's world: the packed trees and strings, a real sticker manager over a
// library of temporary category folders, an engine that hands the manager out and records the
// rest, a UI host that records commands, and a dialog whose file dialogs answer in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PackedFloatingWorld.h"
#include "StickerCreatorSupport.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/StickerCreatorIds.h"
#include "ui/panes/TempCollection.h"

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

// The UI host: the commands asked, with the questions' ids and the prompts' texts.
class CreatorHost final : public panetest::PaneHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget*) override {
    commands.push_back(id);
    if (id == sticker_creator_ids::kCmdYesNo && parameters != nullptr)
      questions.push_back(static_cast<CKV3YesNoDialogSetup*>(parameters)->questionId);
    if (id == sticker_creator_ids::kCmdStringPrompt && parameters != nullptr)
      prompts.push_back(static_cast<CKV3StringPromptSetup*>(parameters)->promptTextId);
    return 0;
  }
  std::vector<uint32_t> commands;
  std::vector<uint32_t> questions;
  std::vector<uint32_t> prompts;
};

class TestCreator final : public CKV3StickerCreatorDialog {
 public:
  TestCreator() { titleBar = 0; }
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

class CreatorWorld : public floatingpacked::PackedFloatingWorld {
 public:
  void SetUp() override {
    PackedFloatingWorld::SetUp();
    (void)RegisterTxEdWidgetKind();  // a second registration is refused and changes nothing
    SetUiHost(&creatorHost_);
    SetEngineCommandTarget(&creatorEngine_);
    previousHost_ = GetStickerUiHost();
    SetStickerUiHost(&library_);
    manager_ = std::make_unique<CStickerManager>();
    creatorEngine_.manager = manager_.get();
  }
  void TearDown() override {
    ReleaseClosed();
    for (TestCreator* dialog : dialogs_)
      if (!Released(dialog)) delete dialog;
    dialogs_.clear();
    manager_.reset();
    SetStickerUiHost(previousHost_);
    collection_.reset();
    SetEngineCommandTarget(&engine_);
    SetUiHost(&host_);
    PackedFloatingWorld::TearDown();
  }
  // A library of these categories (none: an empty library).
  void UseLibrary(const std::vector<std::string>& categories) {
    collection_ = std::make_unique<tempcollection::TempCollection>("stickcreate", categories);
    library_.collection = collection_->Get();
    library_.root = collection_->Dir();
  }
  TestCreator* OpenCreator(uint64_t category = 0) {
    auto* dialog = new TestCreator();
    dialogs_.push_back(dialog);
    EXPECT_EQ(dialog->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(dialog->Open(0, 0, category, &owner_), 0u);
    return dialog;
  }
  bool Released(CKV3UIBaseObject* pane) const {
    for (CKV3UIBaseObject* released : releasedSeen_)
      if (released == pane) return true;
    return false;
  }
  // Hands closed dialogs back, as the UI manager's heartbeat does.
  void ReleaseClosed() {
    for (CKV3UIBaseObject* pane : creatorHost_.released) {
      releasedSeen_.push_back(pane);
      delete pane;
    }
    creatorHost_.released.clear();
  }
  CWidget* SlotChild(TestCreator* dialog, int32_t slot, uint32_t id) {
    CWidget* tree = dialog->GetRootWidget();
    CWidget* widget =
        tree != nullptr ? tree->FindChildById(sticker_creator_ids::kFirstSlot + slot) : nullptr;
    return widget != nullptr ? widget->FindChildById(id) : nullptr;
  }
  CreatorHost creatorHost_;
  CreatorEngine creatorEngine_;
  LibraryHost library_;
  StickerUiHost* previousHost_ = nullptr;
  std::unique_ptr<tempcollection::TempCollection> collection_;
  std::unique_ptr<CStickerManager> manager_;
  std::vector<TestCreator*> dialogs_;
  std::vector<CKV3UIBaseObject*> releasedSeen_;
};

}  // namespace stickcreate
