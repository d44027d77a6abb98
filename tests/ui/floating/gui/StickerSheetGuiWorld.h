#pragma once
// The sticker panes' window tests: a real sticker manager over a library of temporary category
// folders and an engine that hands the manager out and records the placements; for the floating
// sheet's tests, a sheet of two stickers cut from a colour picture by our cutter, written by our
// writer, found by the manager and shown in a pane on the main window's backdrop.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "ui/floating/StickerCreatorParts.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"
#include "ui/floating/stickers/StickerSheetCutting.h"
#include "ui/panes/TempCollection.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace stickersheetgui {

class StickerSheetGuiWorld : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    collection_ = std::make_unique<tempcollection::TempCollection>(
        "stickdrag", std::vector<std::string>{"Leaves"});
    library_.collection = collection_->Get();
    library_.root = collection_->Dir();
    previous_ = GetStickerUiHost();
    SetStickerUiHost(&library_);
    manager_ = std::make_unique<CStickerManager>();
    engine_.manager = manager_.get();
    SetEngineCommandTarget(&engine_);
  }
  void RemoveTargets() override {
    pane_.reset();
    SetEngineCommandTarget(nullptr);
    manager_.reset();
    SetStickerUiHost(previous_);
    collection_.reset();
  }
  // A 160 x 80 picture cut into two stickers side by side, saved in the library as "Pair" with
  // the id's first byte, and shown in pane_; `sheet_` is the manager's.
  void OpenPairSheet(uint8_t idByte) {
    CImageBase* images[8] = {};
    images[0] = stickcreate::ColourLayer(160, 80);
    CStickerSheet cut;
    ASSERT_EQ(sticker_cut::FillSheet(&cut, images, 2, 1), 0u);
    delete images[0];
    const uint8_t id[16] = {idByte};
    cut.SetId(id);
    const std::filesystem::path path = collection_->User("Leaves") / "Pair.stk";
    ASSERT_EQ(sticker_cut::WriteSheetFile(&cut, stickcreate::Utf8Text(path.string())), 0u);
    ASSERT_EQ(manager_->ScanLibrary(), 0u);
    sheet_ = manager_->FindSheet(id);
    ASSERT_NE(sheet_, nullptr);
    ASSERT_EQ(sheet_->LoadFromFile(), 0u);
    pane_ = std::make_unique<CKV3FloatingStickerSheet>();
    pane_->destroyWhenClosed = 0;
    ASSERT_EQ(pane_->Create(&engine_, root_, reinterpret_cast<uintptr_t>(sheet_)), 0u);
    ASSERT_EQ(pane_->Open(0, 1, 0, &engine_), 0u);
    ASSERT_TRUE(Shown(*pane_));
  }

  stickcreate::LibraryHost library_;
  stickcreate::CreatorEngine engine_;
  StickerUiHost* previous_ = nullptr;
  std::unique_ptr<tempcollection::TempCollection> collection_;
  std::unique_ptr<CStickerManager> manager_;
  std::unique_ptr<CKV3FloatingStickerSheet> pane_;
  CStickerSheet* sheet_ = nullptr;
};

}  // namespace stickersheetgui
