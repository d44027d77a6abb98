#pragma once
// The sticker importer's world: the packed strings and fonts over the pane world's headless
// window, an importer whose file dialogs answer from a script, and presses delivered to the
// window's backdrop with the held-press loop driven by the test's ticks.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PackedFloatingWorld.h"
#include "StickerCreatorSupport.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CLight.h"
#include "ui/floating/stickers/CStickerImportDlg.h"
#include "ui/floating/stickers/StickerImportIds.h"

namespace stickimport {

namespace ids = sticker_import_ids;

// The importer with its file dialogs scripted: each ask takes the next answer (a status and,
// for 0, the path) and records its location and kind.
class ScriptedImporter : public CStickerImportDlg {
 public:
  struct Answer {
    gCStatus status;
    std::string path;
  };
  struct Asked {
    uint32_t location;
    uint32_t open;
  };
  std::deque<Answer> answers;
  std::vector<Asked> asked;
  bool ctrl = false;

 protected:
  gCStatus AskForFile(uint32_t location, uint32_t open, gCFPath* path) override {
    asked.push_back({location, open});
    if (answers.empty()) return kStatusHandled;
    const Answer answer = answers.front();
    answers.pop_front();
    if (answer.status == kStatusOk) (void)path->SetPath(stickcreate::Utf8Text(answer.path));
    return answer.status;
  }
  bool IsCtrlDown() override { return ctrl; }
};

class ImportWorld : public floatingpacked::PackedFloatingWorld {
 public:
  void SetUp() override {
    PackedFloatingWorld::SetUp();
    ASSERT_EQ(CreateDefaultLights(), 0u);  // as the program does at start-up
    importer_ = std::make_unique<ScriptedImporter>();
    importer_->SetBackdrop(root_);
  }
  void TearDown() override {
    importer_.reset();
    FreeDefaultLights();
    PackedFloatingWorld::TearDown();
  }

  ScriptedImporter* OpenImporter() {
    EXPECT_EQ(importer_->HandleMessage(ids::kMsgOpen, 0, 0, 1), 0);
    EXPECT_TRUE(importer_->IsShown());
    return importer_.get();
  }
  CTxEdWidget* Edit(uint32_t id) { return dynamic_cast<CTxEdWidget*>(importer_->FindWidget(id)); }
  void Type(uint32_t id, const char16_t* text) {
    CTxEdWidget* edit = Edit(id);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->SetText(gCString(text), 1, 0), 0u);
  }
  std::u16string Shown(uint32_t id) {
    gCString text;
    if (CTxEdWidget* edit = Edit(id)) edit->GetText(text);
    return std::u16string(text.Text());
  }
  void Enter(uint32_t id) {
    (void)importer_->HandleMessage(ids::kMsgEnter, reinterpret_cast<uintptr_t>(Edit(id)), 0, 1);
  }
  // The centre of a widget of the dialog, in the backdrop's pixels.
  IPoint CentreOf(uint32_t id) {
    CWidget* widget = importer_->FindWidget(id);
    EXPECT_NE(widget, nullptr);
    IPoint at{widget != nullptr ? widget->GetWidth() / 2 : 0,
              widget != nullptr ? widget->GetHeight() / 2 : 0};
    if (widget != nullptr) widget->LocalToRoot(at);
    return at;
  }
  // A press at `press` in the backdrop's pixels, delivered to the backdrop, then the pointer moved
  // along `moves` (one a tick) and released where it ends.
  void PressAndRelease(IPoint press, const std::vector<IPoint>& moves,
                       std::function<void()> whileHeld = nullptr) {
    // The backend takes the pointer where the window shows it on the screen.
    IPoint screen{0, 0};
    root_->LocalToWindow(screen);
    backend_.InjectPointerMove(press.x + screen.x, press.y + screen.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    const int start = app_->ticks;
    app_->onTick = [=, this](int tick) {
      const auto step = static_cast<size_t>(tick - start);
      if (step >= 1 && step <= moves.size()) {
        backend_.InjectPointerMove(moves[step - 1].x + screen.x, moves[step - 1].y + screen.y);
      } else if (step > moves.size()) {
        if (whileHeld && step == moves.size() + 1) whileHeld();
        if (step >= moves.size() + 2) backend_.InjectButton(plat::vk::LButton, false);
      }
      Drain();
    };
    CWidget* handled = nullptr;
    (void)root_->HandleLeftButtonDown(handled, press);
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
  }

  std::unique_ptr<ScriptedImporter> importer_;
};

}  // namespace stickimport
