#pragma once
// The workbench's test world: the dialogs' world (packed resources, manual clock, headless main
// window) with a stand-in main window surface of the size a test asks for, a real toolbox and
// swatch manager, a UI target that hands every notice to the workbench as the UI manager does,
// and an engine that answers the layer, painting-size and zoom queries from the test's values.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "platform/Clock.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxTracing.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchHost.h"
#include "ui/panels/workbench/WorkbenchIds.h"
#include "ui/panes/DialogTestSupport.h"

namespace wbtest {

inline uint64_t WbP(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// A workbench whose tree or page images can go missing.
class TrimmedWorkbench : public CKV4Workbench {
 public:
  bool noTree = false;
  bool noPageImages = false;
  uint32_t missing = 0;

 protected:
  CWidget* LoadTree() override {
    if (noTree) return nullptr;
    CWidget* tree = CKV4Workbench::LoadTree();
    if (tree != nullptr && missing != 0)
      if (CWidget* child = tree->FindChildById(missing))
        (void)child->GetParent()->DeleteChild(child, 0);
    return tree;
  }
  gCImageList* LoadPageImages() override {
    return noPageImages ? nullptr : CKV4Workbench::LoadPageImages();
  }
};

// Every notice the UI would get reaches the workbench, as the UI manager's object list does.
class WbUiTap final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    return workbench != nullptr ? workbench->HandleMessage(id, a, b, flag) : 0;
  }
  CKV4Workbench* workbench = nullptr;
  std::vector<uint32_t> heard;
};

// The engine's answers: the current layer, layer ids by index and the painting.
class WbEngine final : public gCCmdTarget {
 public:
  // A value the workbench set, with the flag it came with.
  struct Set {
    uint32_t id;
    int32_t flag;
    std::vector<float> values;
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    asked.push_back(id);
    RecordSet(id, a, b, flag);
    if (id == wbi::kMsgCurrentLayer && b != 0) *reinterpret_cast<int32_t*>(b) = current;
    if (id == wbi::kMsgIdOfIndex && b != 0) {
      auto* lookup = reinterpret_cast<LayerLookup*>(b);
      auto found = layerIds.find(lookup->index);
      lookup->id = found != layerIds.end() ? found->second : 0;
    }
    if (id == 0xFF001036u && b != 0) {
      auto* lookup = reinterpret_cast<LayerLookup*>(b);
      lookup->found = -1;
      for (const auto& [index, layerId] : layerIds)
        if (layerId == lookup->id) lookup->found = index;
    }
    if (id == wbi::kMsgToolHasSize && b != 0) *reinterpret_cast<int32_t*>(b) = hasSize;
    if (id == wbi::kMsgToolSize && b != 0) reinterpret_cast<ToolPropertyRecord*>(b)->value = size;
    if (id == wbi::kMsgZoom && flag == 0 && b != 0) *reinterpret_cast<float*>(b) = zoom;
    if (id == wbi::kMsgPaintingSize && b != 0)
      *reinterpret_cast<CProjectInfo**>(b) = hasPainting ? &painting : nullptr;
    if (id == wbi::kMsgCurrentColour && b != 0) *reinterpret_cast<uint32_t*>(b) = colour;
    if (id == wbi::kMsgAutoTracing && flag == 0 && b != 0)
      *reinterpret_cast<int32_t*>(b) = autoTracing;
    if (id == wbi::kMsgTracingImage && b != 0)
      *reinterpret_cast<void**>(b) = tracingImage != 0 ? static_cast<void*>(&painting) : nullptr;
    if (id == wbi::kMsgCurrentTool && b != 0) *reinterpret_cast<uint32_t*>(b) = toolId;
    // The current colour read as the floating picker's start, alpha and all.
    if (id == wbi::kMsgFloatingColour && b != 0) {
      auto* record = reinterpret_cast<CColourValue*>(b);
      record->SetFromPacked(colour);
      record->alpha = 0.5f;
    }
    if (id == wbi::kMsgSetToolProperty) return refuse;
    return 0;
  }
  void RecordSet(uint32_t id, uint64_t, uint64_t b, int32_t flag) {
    if (b == 0) return;
    if (id == wbi::kMsgSetToolProperty) {
      const auto* record = reinterpret_cast<const ToolPropertyRecord*>(b);
      sets.push_back({id, flag, {static_cast<float>(record->id), record->value}});
    } else if (id == wbi::kMsgZoom && flag != 0) {
      sets.push_back({id, flag, {*reinterpret_cast<const float*>(b)}});
    } else if (id == wbi::kMsgSetColour) {
      const auto* rgb = reinterpret_cast<const float*>(b);
      sets.push_back({id, flag, {rgb[0], rgb[1], rgb[2]}});
    } else if (id == wbi::kMsgUpdateThumbnail) {
      const auto* request = reinterpret_cast<const LayerThumbnailRequest*>(b);
      sets.push_back({id, flag, {static_cast<float>(request->index)}});
      thumbnailWidgets.push_back(request->request.widget);
    }
  }
  std::vector<Set> SetsOf(uint32_t id) const {
    std::vector<Set> out;
    for (const Set& s : sets)
      if (s.id == id) out.push_back(s);
    return out;
  }
  int32_t current = 0;
  int32_t hasSize = 1;
  float size = 0.35f;
  float zoom = 1.5f;
  std::map<int32_t, uint32_t> layerIds;
  bool hasPainting = true;
  CProjectInfo painting{400, 300, gCString(u"p"), gCString(), nullptr};
  uint32_t colour = 0xFFFFFFFFu;
  int32_t autoTracing = 0;
  int32_t tracingImage = 0;
  uint32_t toolId = 0xFFFFFFFFu;  // no tool: the icon stays as built
  int64_t refuse = 0;             // the answer to a tool property set
  std::vector<uint32_t> asked;
  std::vector<Set> sets;
  std::vector<CImWidget*> thumbnailWidgets;
};

class WbReferences final : public WorkbenchHost {
 public:
  int32_t GetReferenceKind(uint32_t id) override {
    auto found = kinds.find(id);
    return found != kinds.end() ? found->second : -1;
  }
  std::map<uint32_t, int32_t> kinds;
};

class WorkbenchWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    SetUICommandTarget(&tap_);
    SetEngineCommandTarget(&engine_);
    swatches_ = std::make_unique<CKV3SwatchManager>();
    (void)swatches_->Init();  // the library's folder texts are not in the packed strings
    GetUiDataManagers().SetSwatches(swatches_.get());
    ASSERT_EQ(swatches_->RemoveSwatchInfo(0, 0, 0), kStatusOk);
    ASSERT_EQ(swatches_->RemoveSwatchInfo(0, 1, 0), kStatusOk);
    toolbox_ = std::make_unique<CKV4Toolbox>();
    ASSERT_EQ(CKV4Toolbox::Get(), toolbox_.get());
    SetWorkbenchHost(&references_);
    engine_.layerIds = {{0, 501}, {1, 502}, {2, 503}};
    // Each tick of a running animation moves the manual clock on.
    app_->onTick = [this](int) { plat::AdvanceManualClock(tickMicros); };
  }
  void TearDown() override {
    app_->onTick = nullptr;
    tap_.workbench = nullptr;
    workbench_.reset();
    if (surface_ != nullptr) (void)root_->DeleteChild(surface_, 0);
    surface_ = nullptr;
    toolbox_.reset();
    SetWorkbenchHost(nullptr);
    GetUiDataManagers().SetSwatches(nullptr);
    swatches_.reset();
    DialogWorld::TearDown();
  }

  // The main window's surface: the backdrop itself, or a stand-in of another size inside it.
  CWidget* Surface(int32_t width, int32_t height) {
    if (width == kWidth && height == kHeight) return root_;
    surface_ = CWidget::Create(0, nullptr, nullptr);
    if (surface_ == nullptr) surface_ = new CWidget();
    (void)surface_->SetPosition(0, 0, 0);
    (void)surface_->SetSize(width, height, 0);
    EXPECT_EQ(root_->InsertChild(surface_, 0, 0), kStatusOk);
    return surface_;
  }
  // A built workbench in a surface of that size.
  CKV4Workbench* Build(int32_t width = 1280, int32_t height = 800) {
    workbench_ = std::make_unique<TrimmedWorkbench>();
    EXPECT_EQ(workbench_->Init(Surface(width, height)), kStatusOk);
    tap_.workbench = workbench_.get();
    return workbench_.get();
  }
  CKV4Workbench* Open(uint32_t side, int32_t width = 1280, int32_t height = 800) {
    CKV4Workbench* wb = Build(width, height);
    EXPECT_EQ(wb->Open(side), kStatusOk);
    return wb;
  }
  CWidget* W(uint32_t id) const {
    return workbench_ && workbench_->GetRootWidget()
               ? workbench_->GetRootWidget()->FindChildById(id)
               : nullptr;
  }
  // A preset object added to the toolbox and pinned to the workbench.
  CKV4ToolboxObject* PinPreset(int n) {
    auto* preset = new CKV4ToolboxPreset();
    const std::u16string path = u"/presets/p" +
                                std::u16string(1, static_cast<char16_t>(u'a' + n % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + n / 26)) + u".kvp";
    (void)preset->SetPreset(gCString(u"Brushes"), gCString(path.c_str()), nullptr, 0xB2DFA0B0u);
    EXPECT_EQ(toolbox_->AddObject(preset, 1), kStatusOk);
    if (!toolbox_->IsObjectPinned(preset->GetId())) {
      EXPECT_EQ(toolbox_->PinObject(preset), kStatusOk);
    }
    return preset;
  }
  CKV4ToolboxObject* PinObject(CKV4ToolboxObject* object) {
    EXPECT_EQ(toolbox_->AddObject(object, 1), kStatusOk);
    if (!toolbox_->IsObjectPinned(object->GetId())) {
      EXPECT_EQ(toolbox_->PinObject(object), kStatusOk);
    }
    return object;
  }
  uint32_t Swatch(uint32_t colour, const char16_t* name) {
    uint32_t id = 0;
    EXPECT_EQ(swatches_->AddSwatchInfo(1, colour, gCString(name), 0, &id), kStatusOk);
    return id;
  }
  uint32_t PinSwatch(uint32_t colour, const char16_t* name = u"%%") {
    const uint32_t id = Swatch(colour, name);
    EXPECT_EQ(toolbox_->Pin(id), kStatusOk);
    return id;
  }
  std::vector<uint32_t> ItemObjectIds() const {
    std::vector<uint32_t> ids;
    for (CKV2Control* item : workbench_->ObjectItems())
      ids.push_back(static_cast<uint32_t>(item->GetWidget()->GetUserData(0)));
    return ids;
  }
  static IRect Bounds(const CWidget* w) {
    return w != nullptr ? w->GetContentBounds() : IRect{-1, -1, -1, -1};
  }

  uint64_t tickMicros = 3000;
  WbUiTap tap_;
  WbEngine engine_;
  WbReferences references_;
  std::unique_ptr<CKV3SwatchManager> swatches_;
  std::unique_ptr<CKV4Toolbox> toolbox_;
  std::unique_ptr<TrimmedWorkbench> workbench_;
  CWidget* surface_ = nullptr;
};

}  // namespace wbtest
