#pragma once
// The dialogs' test world: the packed resource file of the build (the dialogs' own trees and
// skins), a string table the test writes, DejaVu Sans, a manual clock, a recording UI host, UI
// manager and engine, and panes whose trees can lose a widget to show the failure paths.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gCCmdTarget.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/PackedWorld.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"

namespace dialogtest {

// Every message with its values, as the UI manager, the engine or an owner hears it; a text
// handed over by pointer (the prompts' answers) is copied as it arrives.
class Listener : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t a;
    uint64_t b;
    std::u16string text;
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    Heard h{id, a, b, {}};
    if ((id == 0xFF00105Fu || id == 0xFF001060u) && b != 0)
      h.text = reinterpret_cast<const gCString*>(b)->Text();
    heard.push_back(h);
    return id == answerTo ? answer : 0;
  }
  std::vector<Heard> Of(uint32_t id) const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.id == id) out.push_back(h);
    return out;
  }
  std::vector<Heard> heard;
  uint32_t answerTo = 0;
  int64_t answer = 0;
};

// The UI host: commands with a copy of the question a notice would show, the licence flag,
// panes handed back, and a tint the test chooses.
class DialogHost : public controltest::RecordingUiHost {
 public:
  struct Command {
    uint32_t id;
    gCCmdTarget* sender;
    std::u16string question;
    uint32_t titleId;
    uint32_t firstButton;
    uint32_t oneButton;
  };
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override;
  void SetLicenceAccepted(uint32_t accepted) override { licence.push_back(accepted); }
  gCStatus ReleasePane(CKV3UIBaseObject* pane) override {
    released.push_back(pane);
    return kStatusOk;
  }
  gCStatus RemoveObject(CKV3UIBaseObject* object) override {
    ForgetPaneOwner(object);
    return kStatusOk;
  }
  uint32_t GetTransitions() const override { return transitions; }
  std::vector<Command> asked;
  std::vector<uint32_t> licence;
  std::vector<CKV3UIBaseObject*> released;
  uint32_t transitions = 1;
};

class DialogWorld : public controltest::PackedControlResources {
 public:
  void SetUp() override;
  void TearDown() override;

  // The test's strings; the packed resource file stays.
  void Strings(const std::string& source);
  // Makes the pane in the main window's backdrop.
  template <typename Pane>
  std::unique_ptr<Pane> Make(gCCmdTarget* owner = nullptr) {
    auto pane = std::make_unique<Pane>();
    const gCStatus status = pane->Create(owner != nullptr ? owner : &owner_, root_, 0);
    EXPECT_EQ(status, 0u);
    if (status != 0) return nullptr;
    return pane;
  }
  // A key at the backdrop, as the window delivers it.
  void Key(uint32_t key);
  // Types a text character by character.
  void Type(const std::u16string& text);
  // The control's click, as the control tells its pane.
  int64_t Click(CKV3Pane& pane, CKV2Control* control);
  // A real press and release at the middle of the widget.
  void PressWidget(CKV3Pane& pane, CWidget* widget);
  // Heartbeats over `ms` milliseconds of the manual clock, in 10 ms steps.
  void Run(uint32_t ms);
  // A taller shot needs the window made as tall first (window_->SetSize).
  ::testing::AssertionResult Matches(const char* file, int32_t height = kHeight);
  // The control of the id in the list, or null.
  static CKV2Control* Find(const gCArray<CKV2Control*>& controls, uint32_t id);

  DialogHost dialogHost_;
  Listener ui_;
  Listener engine_;
  Listener owner_;
  std::unique_ptr<CKV3PanelStateManager> states_;
};

// A pane of type P whose tree loses the widgets of `missing` as it loads.
template <typename P>
class Trimmed : public P {
 public:
  std::vector<uint32_t> missing;

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    CWidget* tree = P::LoadWidget(id);
    if (tree == nullptr || id != this->paneId) return tree;
    for (uint32_t gone : missing)
      if (CWidget* child = tree->FindChildById(gone))
        if (CWidget* parent = child->GetParent()) (void)parent->DeleteChild(child, 0);
    return tree;
  }
};

}  // namespace dialogtest
