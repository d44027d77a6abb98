#pragma once
// A painting with a shown view for the sticker editing tests: a real canvas whose view sits in a
// backdrop, the real undo journal, the sticker layer maker and undo peer, a manager with one
// library sheet of three discs, and an overlay that notes every start and lets the test play
// its phases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerLayerContent.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "content/stickers/stickers/StickerUndoPeer.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "framework/core/CColourValue.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace stickedit {

// Started as the engine's overlay is: the target before ends, the new one begins.
class NotingOverlay final : public LayerTransformOverlay {
 public:
  gCStatus HandleInput(const XFormParams& options, XFormClient c, void* t, int32_t i) override {
    if (client) (void)client(target, index, &params, kXFormEnd);
    params = before = options;
    client = c;
    target = t;
    index = i;
    starts.push_back(i);
    return client(target, index, &params, kXFormBegin);
  }
  bool HideForViewChange() override { return false; }
  void ShowAfterViewChange() override {}
  bool IsOverlaySender(uint64_t) override { return false; }
  // A phase with the overlay's record as it stands; a cancel gets the record of the begin. A
  // cancel or commit ends the transform, with the record it left.
  gCStatus Phase(int32_t phase) {
    const bool ends = phase == kXFormCancel || phase == kXFormConfirm;
    const gCStatus status = client(target, index, phase == kXFormCancel ? &before : &params, phase);
    if (ends && client) {
      if (phase == kXFormCancel) params = before;
      (void)client(target, index, &params, kXFormEnd);
      client = nullptr;
    }
    return status;
  }

  XFormParams params, before;
  XFormClient client = nullptr;
  void* target = nullptr;
  int32_t index = -1;
  std::vector<int32_t> starts;
};

class NotingXFormRecorder final : public StickerScriptRecorder {
 public:
  bool IsRecording() override { return true; }
  void RecordStickerXForm(int32_t sticker, const StickerXFormValues& v) override {
    lines.push_back(std::to_string(sticker));
    last = v;
  }
  std::vector<std::string> lines;
  StickerXFormValues last;
};

// The engine as the backbone is to these calls: the canvas first, then the sticker manager.
class EditingEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    sent.push_back({id, a, b});
    if (canvas != nullptr) {
      const int64_t answer = canvas->HandleMessage(id, a, b, flag);
      if (answer != 0) return answer;
    }
    return manager != nullptr ? manager->HandleMessage(id, a, b, flag) : 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const stickmgr::Sent& s : sent) n += s.id == id;
    return n;
  }
  CCanvas* canvas = nullptr;
  CStickerManager* manager = nullptr;
  std::vector<stickmgr::Sent> sent;
};

class EditingHost final : public LayerEngineHost {
 public:
  void GetColour(uint32_t, CColourValue* colour) override { *colour = CColourValue(); }
  float GetMetallicValue() override { return 0.0f; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 1.0f; }
  FPoint GetSymmetryCentre() override { return {0.5f, 0.5f}; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  bool GetCanvasSize(IPoint* size) override {
    if (canvas == nullptr) return false;
    *size = {canvas->GetWidth(), canvas->GetHeight()};
    return true;
  }
  CCanvas* GetDocumentCanvas() override { return canvas; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
  CCanvas* canvas = nullptr;
};

class EditingPainting {
 public:
  EditingPainting(int32_t w, int32_t h)
      : cache_("XDG_CACHE_HOME", temp_.Path() + "/cache"), content_(GetLayerContentHost()) {
    world.WriteLibraryFile("A", "one", 1, 3, 0x3060C0);
    SetLayerContentHost(&content_);
    previousPeers_ = GetUndoRecordPeers();
    peer_ = std::make_unique<StickerUndoPeer>();
    EXPECT_EQ(root.SetSize(w, h, 0), kStatusOk);
    (void)view.SetSize(w, h, 0);
    EXPECT_EQ(root.AddChild(&view, 0), kStatusOk);
    EXPECT_EQ(canvas.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = static_cast<uint32_t>(w);
    painting.height = static_cast<uint32_t>(h);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    EXPECT_EQ(canvas.AttachView(&view), kStatusOk);
    journal.SetScratchFolder((temp_.Path() + "/scratch").c_str());
    SetUndoJournal(&journal);
    EXPECT_EQ(journal.AttachCanvas(w, h, &canvas), kStatusOk);
    host.canvas = &canvas;
    SetLayerEngineHost(&host);
    engine.canvas = &canvas;
    engine.manager = &manager;
    SetEngineCommandTarget(&engine);
    SetStickerScriptRecorder(&recorder);
    previousOverlay_ = GetLayerTransformOverlay();
    SetLayerTransformOverlay(&overlay);
  }
  ~EditingPainting() {
    SetLayerTransformOverlay(previousOverlay_);
    SetStickerScriptRecorder(nullptr);
    SetEngineCommandTarget(nullptr);
    SetLayerEngineHost(nullptr);
    SetUndoJournal(nullptr);
    peer_.reset();
    SetUndoRecordPeers(previousPeers_);
    SetLayerContentHost(nullptr);
    (void)root.RemoveChild(&view, 0);
  }
  EditingPainting(const EditingPainting&) = delete;
  EditingPainting& operator=(const EditingPainting&) = delete;

  CLayerManager& Layers() { return canvas.GetLayerManager(); }
  CStickerLayer* Stickers() { return dynamic_cast<CStickerLayer*>(Layers().GetCurrentLayer()); }
  // A sticker of the library sheet placed at a point, scale 1, unturned.
  void Add(int32_t sticker, float x, float y) {
    StickerAddRequest r;
    r.sheetIndex = 0;
    r.sticker = sticker;
    r.x = x;
    r.y = y;
    ASSERT_EQ(manager.HandleMessage(stickermsg::kAddSticker, 0, reinterpret_cast<uint64_t>(&r), 1),
              0);
  }
  void Undo() { journal.Step(1); }
  void Redo() { journal.Step(0); }

  stickmgr::ManagerWorld world;
  CBackdrop root;
  CWidget view;
  CCanvas canvas;
  CDWXUndoManager journal;
  EditingHost host;
  EditingEngine engine;
  CStickerManager manager;
  NotingXFormRecorder recorder;
  NotingOverlay overlay;

 private:
  ScopedTempFolder temp_;
  ScopedEnvVar cache_;
  StickerLayerContent content_;
  UndoRecordPeers* previousPeers_ = nullptr;
  std::unique_ptr<StickerUndoPeer> peer_;
  LayerTransformOverlay* previousOverlay_ = nullptr;
};

}  // namespace stickedit
