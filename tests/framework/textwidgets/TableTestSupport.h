#pragma once
// The world of the table and multi-line edit tests: DejaVu Sans named by its file (so pixels
// never follow the machine's fonts), a headless main window whose root is a real backdrop, an
// application whose keys, button, pointer and ticks the test sets, a manual clock, and a
// notification target that records what it hears.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/textwidgets/CTableWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/WidgetFactory.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/TestPaths.h"

namespace tabletest {

// The key codes of the movement keys, as the window delivers them.
constexpr uint32_t kLeftKey = 0xFFFFFF00u;  // -256
constexpr uint32_t kRightKey = 0xFFFFFF01u;
constexpr uint32_t kUpKey = 0xFFFFFF02u;
constexpr uint32_t kDownKey = 0xFFFFFF03u;
constexpr uint32_t kHomeKey = 0xFFFFFF04u;
constexpr uint32_t kEndKey = 0xFFFFFF05u;
constexpr uint32_t kPageUpKey = 0xFFFFFF06u;
constexpr uint32_t kPageDownKey = 0xFFFFFF07u;

// Modifier keys, the primary button and the pointer as the test sets them; every tick runs the
// test's hook; broadcasts are recorded and answered with `broadcastAnswer`.
class ScriptedApp : public CApp {
 public:
  // `control` and `shift` were held with the message being handled; `controlNow` and
  // `shiftNow`, when set, are the keyboard as it stands since, where it has run ahead.
  uint32_t IsControlDown() override { return controlNow.value_or(control); }
  uint32_t IsShiftDown() override { return shiftNow.value_or(shift); }
  uint32_t IsControlDownAtMessage() override { return control; }
  uint32_t IsShiftDownAtMessage() override { return shift; }
  uint32_t IsPrimaryDown() override { return primary; }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  gCStatus TickOnce() override {
    ++ticks;
    if (onTick) onTick();
    return 0;
  }
  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t) override {
    broadcasts.emplace_back(id, a);
    return broadcastAnswer;
  }
  // The program's end as a tick would start it, without closing the test's window.
  uint32_t IsQuitting() override { return quitting != 0 ? 1u : CApp::IsQuitting(); }

  uint32_t control = 0;
  uint32_t shift = 0;
  std::optional<uint32_t> controlNow, shiftNow;
  uint32_t primary = 0;
  IPoint pointer;
  int ticks = 0;
  std::function<void()> onTick;
  std::vector<std::pair<uint32_t, uint64_t>> broadcasts;
  uint32_t broadcastAnswer = 0;
  uint32_t quitting = 0;
};

// What a notification target heard, in order; it answers each id as `answers` says.
class RecordingTarget : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t value;
    int32_t cell[2];
    bool asMessage;
  };
  uint32_t OnBroadcast(uint32_t id, uint64_t, uint64_t value) override {
    Record(id, value, false);
    return static_cast<uint32_t>(Answer(id));
  }
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t value, int32_t) override {
    Record(id, value, true);
    return Answer(id);
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> out;
    for (const Heard& h : heard) out.push_back(h.id);
    return out;
  }

  std::vector<Heard> heard;
  std::vector<std::pair<uint32_t, int64_t>> answers;

 private:
  void Record(uint32_t id, uint64_t value, bool message) {
    Heard h{id, value, {0, 0}, message};
    if (id == kTableCellActivating || id == kTableCellActivated) {
      const auto* cell = reinterpret_cast<const int32_t*>(static_cast<uintptr_t>(value));
      h.cell[0] = cell[0];
      h.cell[1] = cell[1];
    }
    heard.push_back(h);
  }
  int64_t Answer(uint32_t id) const {
    for (const auto& a : answers) {
      if (a.first == id) return a.second;
    }
    return 0;
  }
};

// The fonts, a main window of 320 x 240 with a backdrop root, and the scripted application.
class TableWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetManualClock(true, 1000000);
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<ScriptedApp>();
    ASSERT_EQ(InitFontEngine(), 0u);
    SetTextGamma(1.0f);
    gCArray<gCString> paths;
    for (const char* name : {"/DejaVuSans.ttf", "/DejaVuSansMono.ttf"}) {
      const std::string file = std::string(testpaths::kDejaVuDir) + name;
      ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
    }
    source_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(source_);
    SetSystemFontSource(source_.get());
    // Fonts found by name live in the application's font pool.
    AppResourceSet set;
    set.pools = pools_;
    SetAppResources(&set);
    InstallWidgetBackdrops();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(320, 240, gCString(u"tables"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
  }
  void TearDown() override {
    SetMainWindow(nullptr);
    window_->Destroy();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    SetSystemFontSource(nullptr);
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    app_.reset();
    plat::SetActiveBackend(nullptr);
    plat::SetManualClock(false);
  }

  // DejaVu Sans (or its monospaced cut) at a pixel size in a colour.
  static void UseFont(CTextRenderer& r, uint32_t pixels, uint32_t colour, bool mono = false) {
    r.SetFontName(gCString(mono ? u"DejaVu Sans Mono" : u"DejaVu Sans"));
    r.pixelSize = pixels;
    r.pointSize = 0.0f;
    r.colour = colour;
  }

  // A widget of class W at x, y of w x h on the root, visible.
  template <typename W>
  W* Place(int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* widget = new W();
    EXPECT_EQ(widget->SetPosition(x, y, 0), 0u);
    EXPECT_EQ(widget->SetSize(w, h, 0), 0u);
    widget->SetVisible(1, 0);
    EXPECT_EQ(root_->AddChild(widget, 0), 0u);
    return widget;
  }

  // The widget drawn alone over a background colour, as the toolkit draws its content.
  static CImage Paint(CWidget& widget, uint32_t background, uint32_t opacity = 255) {
    CImage out(widget.GetWidth(), widget.GetHeight());
    CImNav nav(&out);
    nav.Fill(&background);
    nav.Release();
    BlendContext blend;
    EXPECT_EQ(
        widget.DrawContent({0, 0, widget.GetWidth(), widget.GetHeight()}, &out, opacity, blend),
        0u);
    return out;
  }

  static uint32_t At(CImage& image, int32_t x, int32_t y) {
    CImNav nav(&image);
    return nav.Row(y)[x];
  }

  plat::HeadlessBackend backend_;
  std::unique_ptr<ScriptedApp> app_;
  std::unique_ptr<SystemFontSource> source_;
  CResourcePool pools_[kResourcePoolCount];
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
};

// Whether two images hold the same pixels.
inline bool SamePixels(CImage& a, CImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  CImNav na(&a);
  CImNav nb(&b);
  for (int32_t y = 0; y < na.GetHeight(); ++y) {
    for (int32_t x = 0; x < na.GetWidth(); ++x) {
      if (na.Row(y)[x] != nb.Row(y)[x]) return false;
    }
  }
  return true;
}

}  // namespace tabletest
