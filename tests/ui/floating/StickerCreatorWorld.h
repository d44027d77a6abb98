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
#include "StickerCreatorParts.h"
#include "StickerCreatorSupport.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/StickerCreatorIds.h"
#include "ui/panes/TempCollection.h"

namespace stickcreate {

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
