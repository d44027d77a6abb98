#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetEffectBase.h"
#include "platform/headless/HeadlessBackend.h"

namespace widgettest {

inline std::string Text(const IRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// A window's root as the tests see it: it collects what reaches it instead of painting, and
// ends the focus chain by recording the holder. Registered, so it forgets widgets that go.
class RecordingRoot : public CWidget {
 public:
  RecordingRoot(int32_t width = 400, int32_t height = 300) : CWidget(kBackdropTypeTag) {
    RegisterWidgetRoot(this);
    // A backdrop takes every event.
    SetEventMask(0xFFFFFFFFu, 0);
    EXPECT_EQ(SetSize(width, height, 0), 0u);
    SetVisible(1, 0);
    Clear();
  }
  ~RecordingRoot() override { UnregisterWidgetRoot(this); }

  void InvalidateRect(const IRect& local, uint32_t update) override {
    invalid.push_back(Text(local));
    if (update != 0) Update();
  }
  void Update() override { ++updates; }
  gCStatus QueueScreenCopy(const IRect& rect, IPoint offset) override {
    copies.push_back(Text(rect) + " by " + std::to_string(offset.x) + "," +
                     std::to_string(offset.y));
    return copyAnswer;
  }
  void SetFocusChild(CWidget* child, CWidget* requester, uint32_t notify) override {
    CWidget::SetFocusChild(child, requester, notify);
    if (IsVisible() != 0 && IsActive() != 0) focused = requester;
  }
  void ForgetWidget(CWidget* gone) override {
    if (focused == gone) focused = nullptr;
    if (underPointer == gone) underPointer = nullptr;
  }
  void Clear() {
    invalid.clear();
    copies.clear();
    updates = 0;
  }

  std::vector<std::string> invalid;
  std::vector<std::string> copies;
  int updates = 0;
  gCStatus copyAnswer = 0;
  CWidget* focused = nullptr;
  CWidget* underPointer = nullptr;
};

// A widget that is not a plain container: it draws over its whole area, and takes points
// whenever its click threshold is above 0.
class Box : public CWidget {
 public:
  Box() : CWidget(WidgetTag("cowg")) {}
};

// Makes a widget at x, y of w x h, visible, and adds it to the parent (at the front).
template <typename W = CWidget>
W* Add(CWidget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* name = u"") {
  auto* widget = new W();
  widget->Name() = gCString(name);
  EXPECT_EQ(widget->SetPosition(x, y, 0), 0u);
  EXPECT_EQ(widget->SetSize(w, h, 0), 0u);
  widget->SetVisible(1, 0);
  EXPECT_EQ(parent->AddChild(widget, 0), 0u);
  return widget;
}

// An application and a main window, without which heartbeats stop at every widget.
class WithMainWindow {
 public:
  WithMainWindow() {
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<App>();
    window_ = new CAppWindow();
    SetMainWindow(window_);
  }
  ~WithMainWindow() {
    SetMainWindow(nullptr);
    delete window_;
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }
  void Close() { SetMainWindow(nullptr); }

 private:
  struct App : CApp {};
  plat::HeadlessBackend backend_;
  std::unique_ptr<App> app_;
  CAppWindow* window_ = nullptr;
};

// An effect whose extent is the owner's rectangle grown by fixed margins. It blends its colour
// over what it is asked to draw and records the rectangles, and counts rebuilds and deletion.
class MarginEffect : public CWidgetEffectBase {
 public:
  MarginEffect(IRect margins, uint32_t colour = 0x80FF0000u, int* deleted = nullptr,
               WidgetEffectTypeTag tag = WidgetTag("tsfx"))
      : margins_(margins), colour_(colour), deleted_(deleted), tag_(tag) {}
  ~MarginEffect() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  WidgetEffectTypeTag GetTypeTag() const override { return tag_; }
  gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity, BlendContext& blend) override {
    drawn.push_back(Text(rect) + "@" + std::to_string(opacity));
    CImNav nav(target, &rect);
    if (!nav.IsLocked()) return kStatusNoMemory;
    const uint32_t alpha = ((colour_ >> 24) * (opacity + 1)) >> 8;
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        CurrentColourOver(blend, nav.Row(y)[x], alpha, colour_);
      }
    }
    return 0;
  }
  gCStatus RebuildFromImage(CImage* image) override {
    ++fromImage;
    lastImage = image;
    return Rebuild();
  }
  gCStatus Rebuild() override {
    ++rebuilds;
    if (failWith != 0) return failWith;
    IRect r;
    if (!OwnerRect(r)) return 0;
    SetBounds({r.left - margins_.left, r.top - margins_.top, r.right + margins_.right,
               r.bottom + margins_.bottom});
    return 0;
  }

  std::vector<std::string> drawn;
  int rebuilds = 0;
  int fromImage = 0;
  CImage* lastImage = nullptr;
  gCStatus failWith = 0;

 private:
  IRect margins_;
  uint32_t colour_;
  int* deleted_;
  WidgetEffectTypeTag tag_;
};

using PixelAt = std::function<uint32_t(int32_t x, int32_t y)>;

// A 32-bit image whose pixels the function gives; it counts its deletion when asked to.
class TestImage : public CImage {
 public:
  TestImage(int32_t w, int32_t h, const PixelAt& at, int* deleted = nullptr)
      : CImage(w, h), deleted_(deleted) {
    CImNav nav(this);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = at(x, y);
    }
  }
  ~TestImage() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  uint32_t At(int32_t x, int32_t y) {
    CImNav nav(this);
    return nav.Row(y)[x];
  }

 private:
  int* deleted_;
};

// A ring of radius 6 to 9 around the centre of a 21 x 21 image; horizontal runs compress well.
inline uint32_t Ring(int32_t x, int32_t y) {
  const int32_t d = (x - 10) * (x - 10) + (y - 10) * (y - 10);
  return d >= 36 && d <= 81 ? 0xFF3060C0u : 0x00000000u;
}

inline uint32_t Checker(int32_t x, int32_t y) {
  return (x / 3 + y / 3) % 2 ? 0xFF808080u : 0xFF204060u;
}

// A visible parentless root of the size, the top of a test tree.
struct Tree {
  explicit Tree(int32_t w, int32_t h) : canvas(w, h) {
    EXPECT_EQ(root.SetSize(w, h, 0), 0u);
    root.SetVisible(1, 0);
    Fill(0xFF000000u);
  }
  void Fill(uint32_t colour) {
    CImNav nav(&canvas);
    nav.Fill(&colour);
  }
  void Paint(const PixelAt& at) {
    CImNav nav(&canvas);
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = at(x, y);
    }
  }
  uint32_t At(int32_t x, int32_t y) {
    CImNav nav(&canvas);
    return nav.Row(y)[x];
  }
  IRect All() const { return {0, 0, canvas.GetWidth(), canvas.GetHeight()}; }
  gCStatus Full() { return root.RenderFull(All(), &canvas, 255, blend); }
  gCStatus Partial() { return root.DrawWidgetInto(All(), &root, &canvas, blend); }

  CWidget root;
  CImage canvas;
  BlendContext blend;
};

}  // namespace widgettest
