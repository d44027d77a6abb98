#pragma once
// The edit tests' world: DejaVu Sans named by its file, packed resources, a manual clock, a
// memory clipboard, and an application whose buttons, keys, pointer and ticks the test sets,
// with a headless main window whose root is the toolkit's backdrop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/fonts/CText.h"
#include "framework/image/CImage.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/LabelTestSupport.h"
#include "framework/widgets/PackedResources.h"
#include "framework/widgets/WidgetFactory.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/MemoryClipboard.h"
#include "support/ImageFileFixtures.h"

namespace txedtest {

// Buttons, modifiers and the pointer as the test sets them; each tick runs the test's hook
// and lets the button go after the ticks it was held for.
class ScriptedApp : public CApp {
 public:
  ScriptedApp() { tabletManager_ = &tablet; }
  ~ScriptedApp() override { tabletManager_ = nullptr; }
  uint32_t IsPrimaryDown() override { return heldTicks > 0 ? 1u : 0u; }
  // `shift` and `control` were held with the message being handled; `shiftNow` and
  // `controlNow`, when set, are the keyboard as it stands since, where it has run ahead.
  uint32_t IsShiftDown() override { return shiftNow.value_or(shift) ? 1u : 0u; }
  uint32_t IsControlDown() override { return controlNow.value_or(control) ? 1u : 0u; }
  uint32_t IsShiftDownAtMessage() override { return shift ? 1u : 0u; }
  uint32_t IsControlDownAtMessage() override { return control ? 1u : 0u; }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  uint32_t IsQuitting() override { return quitting ? 1u : 0u; }
  gCStatus TickOnce() override {
    ++ticks;
    if (heldTicks > 0) --heldTicks;
    if (onTick) onTick(ticks);
    return kStatusOk;
  }
  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t) override {
    if (id == kEditEnterMessage || id == kEditEscapeMessage) messages.emplace_back(id, a);
    return 0;
  }

  int heldTicks = 0;
  int ticks = 0;
  bool shift = false;
  bool control = false;
  std::optional<bool> shiftNow, controlNow;
  bool quitting = false;
  IPoint pointer;
  std::function<void(int)> onTick;
  CTabletManager tablet;
  std::vector<std::pair<uint32_t, uint64_t>> messages;
};

// Key codes as the window delivers them.
inline constexpr uint32_t Key(int32_t code) { return static_cast<uint32_t>(code); }
inline constexpr int32_t kLeft = -256;
inline constexpr int32_t kRight = -255;
inline constexpr int32_t kHome = -252;
inline constexpr int32_t kEnd = -251;

// An image resource's payload: a PNG of one colour.
inline std::vector<unsigned char> PngPayload(uint32_t colour, int32_t w, int32_t h) {
  CImage image(w, h);
  auto* p = reinterpret_cast<uint32_t*>(image.GetPixels());
  for (int32_t i = 0; i < w * h; ++i) p[i] = colour;
  const imagefiles::Bytes png = imagefiles::Encode(image, u"PNG");
  widgettest::ChunkBytes out;
  out.U32(static_cast<uint32_t>(png.size()));
  out.bytes.insert(out.bytes.end(), png.begin(), png.end());
  return out.bytes;
}

// The x in the edit's frame of a character edge.
inline int32_t FieldX(CTxEdWidget* edit, int32_t index) {
  return edit->Label().GetPosition().x + edit->GetEdges()[index];
}

class EditWorld : public widgettest::LabelFontWorld {
 protected:
  void SetUp() override {
    widgettest::LabelFontWorld::SetUp();
    widgettest::StartImageCodecs();
    ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    plat::SetManualClock(true, 50'000'000);
    plat::SetActiveBackend(&backend_);
    plat::SetActiveClipboard(&clipboard_);
    app_ = std::make_unique<ScriptedApp>();
    InstallWidgetBackdrops();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWindowWidth, kWindowHeight, gCString(u"edit"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFFD8D4CCu);
    root_->SetReady();
  }
  void TearDown() override {
    SetMainWindow(nullptr);
    window_->Destroy();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    // The application takes the font engine down with it: the pooled fonts go first.
    for (int32_t i = 0; i < kResourcePoolCount; ++i) resources_.Pools()[i].RemoveAll();
    app_.reset();
    plat::SetActiveClipboard(nullptr);
    plat::SetActiveBackend(nullptr);
    plat::SetManualClock(false);
    UnregisterWidgetKind(kTxEdWidgetTypeTag);
    widgettest::LabelFontWorld::TearDown();
  }

  // An edit of w x h at x, y in the window, in DejaVu Sans at 16 pixels, holding the text.
  CTxEdWidget* AddEdit(const char16_t* text, int32_t x = 8, int32_t y = 8, int32_t w = 160,
                       int32_t h = 24) {
    auto* edit = new CTxEdWidget();
    EXPECT_EQ(edit->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
    EXPECT_EQ(edit->SetPixelSize(16, 0, 0), 0u);
    edit->SetVisible(1, 0);
    EXPECT_EQ(root_->AddChild(edit, 0), 0u);
    EXPECT_EQ(edit->SetPosition(x, y, 0), 0u);
    EXPECT_EQ(edit->SetSize(w, h, 0), 0u);
    EXPECT_EQ(edit->SetText(gCString(text), 1, 0), 0u);
    return edit;
  }
  // Gives the edit the focus the way a click does (no selection).
  static void Focus(CTxEdWidget* edit) { edit->TakeFocus(1); }

  static std::u16string TextOf(const CTxEdWidget* edit) {
    gCString out;
    return edit->GetText(out).Text();
  }
  // A key with the modifiers held.
  gCStatus Press(CTxEdWidget* edit, int32_t code, bool shift = false, bool control = false) {
    app_->shift = shift;
    app_->control = control;
    CWidget* handledBy = nullptr;
    const gCStatus status = edit->OnKeyDown(handledBy, Key(code));
    app_->shift = app_->control = false;
    lastHandled_ = handledBy;
    return status;
  }
  void Type(CTxEdWidget* edit, const char16_t* text) {
    for (const char16_t* c = text; *c != 0; ++c) ASSERT_EQ(Press(edit, *c), 0u);
  }
  // A click at a point of the edit's frame; the button is let go at once.
  static gCStatus Click(CTxEdWidget* edit, IPoint local) {
    CWidget* handledBy = nullptr;
    return edit->OnLeftButtonDown(handledBy, local);
  }
  // The window image as it now stands, drawn afresh.
  void Redraw() { root_->InvalidateRect({0, 0, kWindowWidth, kWindowHeight}, 1); }
  std::unique_ptr<CImage> WindowImage() {
    plat::PixelView view;
    EXPECT_TRUE(root_->GetWindowImage(view));
    auto out = std::make_unique<CImage>();
    EXPECT_EQ(out->Create(view.width, view.height), 0u);
    const int64_t stride = out->GetStride() / 4;
    auto* pixels = reinterpret_cast<uint32_t*>(out->GetPixels());
    for (int y = 0; y < view.height; ++y) {
      for (int x = 0; x < view.width; ++x) {
        pixels[y * stride + x] = view.pixels[y * view.stride + x];
      }
    }
    return out;
  }

  static constexpr int32_t kWindowWidth = 176;
  static constexpr int32_t kWindowHeight = 40;
  plat::HeadlessBackend backend_;
  plat::MemoryClipboard clipboard_;
  std::unique_ptr<ScriptedApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  CWidget* lastHandled_ = nullptr;
};

}  // namespace txedtest
