/*
 * Gives the selection tests a real canvas with its view, layers and undo journal, and targets that
 * log what they are sent. Building a Painting installs its journal and two recording targets as
 * the global ones and resets the global selection states; its destructor sets those targets and
 * the journal to null. With two alive, the later one holds the globals, and whichever goes first
 * clears them. Tests fill or read the mask through Painting, run the code and then look at the
 * logged messages, the rectangles or the journal.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content/stickers/selection/SelectionState.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "support/ScopedEnvironment.h"

namespace seltest {

// Every message a global target receives, in order.
class RecordingTarget final : public gCCmdTarget {
 public:
  struct Seen {
    uint32_t id;
    uint64_t a, b;
  };
  // Logs first, then writes through b only for the snap question and only when snapAnswer is not
  // negative. A pointer in b is kept as a plain number, so it may be stale by the time a test
  // looks at seen.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    seen.push_back({id, a, b});
    // The engine's answer to whether moves snap to whole pixels.
    if (id == 0xFF00113Fu && b && snapAnswer >= 0)
      *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = static_cast<uint32_t>(snapAnswer);
    return 0;
  }
  int64_t snapAnswer = -1;  // -1 leaves the asker's preset
  size_t Count(uint32_t id) const {
    size_t n = 0;
    for (const Seen& s : seen) n += s.id == id;
    return n;
  }
  std::vector<Seen> seen;
};

// A tool known only by its id: every slot succeeds and does nothing.
class IdTool : public CanvasTool {
 public:
  // The id is taken as given, so a test can use a real tool's id on an object of another class.
  explicit IdTool(uint32_t id) : id_(id) {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus PenMove(CCanvas*, StrokeTarget*, PenState*, uint32_t) override { return kStatusOk; }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus Hover(CCanvas*, PenState*) override { return kStatusOk; }
  uint32_t GetToolId() const override { return id_; }
  float GetWeight() override { return 0.5f; }
  float GetScaledSize() override { return 1.0f; }
  float GetProperty(uint32_t) override { return 0.0f; }
  uint32_t HasProperty(uint32_t) override { return 0; }
  void SetTextProperty(uint32_t, uint64_t) override {}
  void InvalidateHead() override {}
  gCStatus InstallModifiers() override { return kStatusOk; }
  void SaveStrokeState(ToolStrokeState*) override {}
  void RestoreStrokeState(const ToolStrokeState&) override {}
  void ResetStrokeState() override {}

 private:
  uint32_t id_;
};

// A view widget that notes the rectangles invalidated on it.
class RecordingView final : public CWidget {
 public:
  void InvalidateRect(const IRect& local, uint32_t update) override {
    // Noted first and then passed on, so the widget still does its own invalidation.
    rects.push_back(local);
    CWidget::InvalidateRect(local, update);
  }
  void InvalidateContent(uint32_t update) override {
    ++contents;
    CWidget::InvalidateContent(update);
  }
  std::vector<IRect> rects;
  // A test that counts repaints sets this to 0 first, so that calls made during set-up do not
  // count.
  int32_t contents = 0;
};

// A painting on a real canvas with its view in a backdrop, the real undo journal in a fresh
// temporary folder, and recording UI and engine targets. Layer types by letter: p paint, o group.
class Painting {
 public:
  Painting(int32_t w, int32_t h, int32_t viewW = 64, int32_t viewH = 48,
           const std::string& types = "p")
      : cache_("XDG_CACHE_HOME", temp_.Path() + "/cache") {
    EXPECT_EQ(root.SetSize(viewW, viewH, 0), kStatusOk);
    (void)view.SetSize(viewW, viewH, 0);
    EXPECT_EQ(root.AddChild(&view, 0), kStatusOk);
    EXPECT_EQ(canvas.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = static_cast<uint32_t>(w);
    painting.height = static_cast<uint32_t>(h);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    EXPECT_EQ(canvas.AttachView(&view), kStatusOk);
    // A letter's place in this string is the layer type's number: p gives 0, o gives 1.
    static const std::string kCodes = "poce";
    // Starts at 1 because the canvas already has its first layer after SetUp; types[0] is never
    // read. For "po" one layer of type 1 goes in at index 1.
    for (size_t i = 1; i < types.size(); ++i)
      EXPECT_EQ(Layers().InsertLayer(static_cast<int32_t>(i),
                                     static_cast<int32_t>(kCodes.find(types[i]))),
                kStatusOk);
    Layers().UpdateGroups();
    // Set before the canvas is attached, so the journal has the temporary folder from the start.
    journal.SetScratchFolder((temp_.Path() + "/scratch").c_str());
    SetUndoJournal(&journal);
    EXPECT_EQ(journal.AttachCanvas(w, h, &canvas), kStatusOk);
    // The targets go in after the canvas is set up, so the logs do not begin with messages from
    // the set-up.
    SetUICommandTarget(&ui);
    SetEngineCommandTarget(&engine);
    // These states are global and would otherwise carry over from an earlier test.
    GetSelectionDisplayState() = SelectionDisplayState{};
    GetSelectionOutlineState() = SelectionOutlineState{};
  }
  // The globals point at members of this object, so they are cleared before the members go. The
  // view leaves its parent here because members die in reverse order: view would go while root
  // still listed it.
  ~Painting() {
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    SetUndoJournal(nullptr);
    (void)root.RemoveChild(&view, 0);
  }
  // Globals, canvas and backdrop hold addresses of members, which a copy would not carry over.
  Painting(const Painting&) = delete;
  Painting& operator=(const Painting&) = delete;

  CLayerManager& Layers() { return canvas.GetLayerManager(); }
  // Null when the layer at i is not a CLayer.
  CLayer* Paint(int32_t i) { return dynamic_cast<CLayer*>(Layers().GetLayer(i)); }
  CImage16& Mask() { return *canvas.GetSelectionMask(); }
  // The canvas at a zoom and turn, its unturned view rectangle's top-left at `corner`.
  void Place(float zoom, float turns, IPoint corner) {
    canvas.SetZoom(zoom);
    canvas.SetRotation(turns);
    // Read after zoom and turn are set; the rectangle keeps this size and only moves.
    const IPoint size = RectSize(canvas.GetViewRect());
    canvas.SetViewRect(IRect{corner.x, corner.y, corner.x + size.x, corner.y + size.y});
  }

  // The stride counts bytes and a cell takes two, so (3, 2) lies at 2 * stride + 6. Nothing checks
  // the bounds: x and y must lie inside the mask.
  uint16_t At(int32_t x, int32_t y) {
    uint16_t v;
    std::memcpy(&v, Mask().GetPixels() + y * Mask().GetStride() + x * 2, 2);
    return v;
  }
  void Set(int32_t x, int32_t y, uint16_t v) {
    std::memcpy(Mask().GetPixels() + y * Mask().GetStride() + x * 2, &v, 2);
  }
  // Upper bytes from a function of (x, y); lower bytes a stencil pattern kept apart.
  template <typename F>
  void FillUpper(F f) {
    // f has to stay within 0..255, as the cast cuts off what is above. With f = 200, cell (1, 0)
    // becomes 200 * 256 + 37 = 51237.
    for (int32_t y = 0; y < Mask().GetHeight(); ++y)
      for (int32_t x = 0; x < Mask().GetWidth(); ++x)
        Set(x, y, static_cast<uint16_t>(f(x, y) << 8 | Stencil(x, y)));
  }
  static uint8_t Stencil(int32_t x, int32_t y) {
    // Wraps at 256: (3, 2) gives 111 + 22 = 133, and (7, 0) gives 259 & 255 = 3.
    return static_cast<uint8_t>((x * 37 + y * 11) & 255);
  }
  // Row by row, so cell (x, y) is at y * width + x.
  std::vector<uint16_t> Values() {
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < Mask().GetHeight(); ++y)
      for (int32_t x = 0; x < Mask().GetWidth(); ++x) out.push_back(At(x, y));
    return out;
  }

  CBackdrop root;
  RecordingView view;
  CCanvas canvas;
  CDWXUndoManager journal;
  RecordingTarget ui;
  RecordingTarget engine;

 private:
  // Must stay declared before cache_, whose initialiser reads this folder's path.
  ScopedTempFolder temp_;
  ScopedEnvVar cache_;
};

}  // namespace seltest
