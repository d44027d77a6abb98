#pragma once
// The transform overlay's stand: the engine with a painting of 200 x 100 at zoom 1 in the
// corner of a 400 x 300 view inside a backdrop, the overlay widget over the view, a scripted
// application, an interface that answers the accent colour, an engine host that keeps the
// menus and commands it is asked for, and owners that note every phase they are called with.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BackboneTestSupport.h"
#include "SymmetryTestSupport.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"

namespace xform60test {

using backbonetest::Ptr;

// Who was called with which phase, in order, across every owner.
struct Call {
  std::string who;
  int32_t phase = -1;
  CXFormParams record;
};

class Owner {
 public:
  Owner(std::vector<Call>* calls, std::string name) : calls_(calls), name_(std::move(name)) {}
  static gCStatus Callback(void* target, uint64_t, CXFormParams* record, int32_t phase) {
    auto* self = static_cast<Owner*>(target);
    self->calls_->push_back({self->name_, phase, *record});
    if (self->onCall) self->onCall(record, phase);
    return kStatusOk;
  }
  std::vector<int32_t> Phases() const;
  std::function<void(CXFormParams*, int32_t)> onCall;

 private:
  std::vector<Call>* calls_;
  std::string name_;
};

// Answers the accent colour and notes what else it hears.
class AccentUi final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  uint32_t accent = 0x808080;
  backbonetest::Log seen;
};

// A menu as the overlay asked for it.
struct ShownMenu {
  uint32_t menuId = 0;
  std::vector<uint32_t> items;
  std::vector<uint32_t> checked;
  std::vector<uint32_t> disabled;
  uint64_t owner = 0;
};

class MenuHost final : public EngineHost {
 public:
  gCStatus ShowListMenu(const EngineMenuRequest& request) override;
  gCStatus HandleCommand(uint32_t command, uint64_t a, uint64_t b) override {
    commands.push_back(command);
    (void)a, (void)b;
    return kStatusOk;
  }
  void ClosePopupPanel() override { ++popupsClosed; }
  std::vector<ShownMenu> menus;
  std::vector<uint32_t> commands;
  int popupsClosed = 0;
};

class XFormStand : public backbonetest::BackboneStand {
 protected:
  void SetUp() override;
  void TearDown() override;
  CXFormOverlayManager& Xf() { return *xf; }
  CCanvas& Canvas() { return *engine->GetCanvas(); }
  // A record of the rectangle (50, 25)-(150, 75), centred at (100, 50), with these flags.
  static CXFormParams Rect(uint32_t flags = 7);
  void Begin(Owner& owner, const CXFormParams& record);
  int32_t Part(float x, float y) { return Xf().HitTestPart({x, y}); }
  // One whole drag through the overlay: grab, the moves, release (backdrop pixels).
  void Drag(IPoint from, std::initializer_list<IPoint> moves);
  // Whether the UI heard the message with this b.
  bool UiHeard(uint32_t id, uint64_t b) const;
  uint32_t CurrentToolId() {
    return engine->GetCurrentTool() ? engine->GetCurrentTool()->GetToolId() : 0;
  }

  std::unique_ptr<backbonetest::FakeToolMakers> fakes;
  symmetrytest::ScriptedApp* scripted = nullptr;
  CXFormOverlayManager* xf = nullptr;
  std::unique_ptr<CBackdrop> backdrop;
  CWidget* viewWidget = nullptr;
  CCoWidget* overlay = nullptr;
  AccentUi accentUi;
  MenuHost menuHost;
  std::vector<Call> calls;
};

}  // namespace xform60test
