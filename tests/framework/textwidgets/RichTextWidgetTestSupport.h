#pragma once
// The rich-text widget tests' world: the font engine over named DejaVu files (so pixels never
// follow the machine's fonts), a headless application whose keys, buttons, pointer and ticks
// the test scripts, a manual clock and a memory clipboard.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/fonts/RichTextTestSupport.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/richtext/CRichText.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/FontEngine.h"
#include "framework/textwidgets/CRichTextWidget.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/MemoryClipboard.h"
#include "support/TestPaths.h"

namespace richtexttest {

// Key codes as the window hands them to widgets.
inline constexpr uint32_t kLeft = static_cast<uint32_t>(-256);
inline constexpr uint32_t kRight = static_cast<uint32_t>(-255);
inline constexpr uint32_t kUp = static_cast<uint32_t>(-254);
inline constexpr uint32_t kDown = static_cast<uint32_t>(-253);
inline constexpr uint32_t kHome = static_cast<uint32_t>(-252);
inline constexpr uint32_t kEnd = static_cast<uint32_t>(-251);
inline constexpr uint32_t kBackspace = 8;
inline constexpr uint32_t kDelete = 127;

// The application, with modifiers, the primary button, the pointer and each tick scripted.
class ScriptedApp : public CApp {
 public:
  ScriptedApp() { tabletManager_ = new CTabletManager(); }
  ~ScriptedApp() override { ReleaseTabletManager(); }
  // `shift` and `control` were held with the message being handled; `shiftNow` and
  // `controlNow`, when set, are the keyboard as it stands since, where it has run ahead.
  uint32_t IsShiftDown() override { return shiftNow.value_or(shift) ? 1 : 0; }
  uint32_t IsControlDown() override { return controlNow.value_or(control) ? 1 : 0; }
  uint32_t IsShiftDownAtMessage() override { return shift ? 1 : 0; }
  uint32_t IsControlDownAtMessage() override { return control ? 1 : 0; }
  uint32_t IsPrimaryDown() override { return primary ? 1 : 0; }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  gCStatus TickOnce() override {
    ++ticks;
    if (onTick) onTick();
    return 0;
  }
  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t b) override {
    broadcasts.emplace_back(id, a);
    return CApp::OnBroadcast(id, a, b);
  }

  bool shift = false;
  bool control = false;
  std::optional<bool> shiftNow, controlNow;
  bool primary = false;
  IPoint pointer;
  int ticks = 0;
  std::function<void()> onTick;
  std::vector<std::pair<uint32_t, uint64_t>> broadcasts;
};

inline std::string DejaVu(const char* file) {
  return std::string(testpaths::kDejaVuDir) + "/" + file;
}

class RichTextWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    plat::SetActiveClipboard(&clipboard_);
    plat::SetManualClock(true, 1000000000ull);
    app_ = std::make_unique<ScriptedApp>();
    ASSERT_EQ(InitFontEngine(), 0u);
    SetTextGamma(1.0f);
    gCArray<gCString> paths;
    for (const char* file :
         {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
          "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"}) {
      const std::string path = DejaVu(file);
      ASSERT_EQ(paths.Add(gCString(std::u16string(path.begin(), path.end()).c_str())), 0u);
    }
    source_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(source_);
    SetSystemFontSource(source_.get());
  }
  void TearDown() override {
    SetSystemFontSource(nullptr);
    app_.reset();
    plat::SetManualClock(false);
    plat::SetActiveClipboard(nullptr);
    plat::SetActiveBackend(nullptr);
  }

  void AdvanceMs(uint64_t ms) { plat::AdvanceManualClock(ms * 1000); }

  // A widget of the size with the shadow off and the margins given, laid out with the
  // document. The test owns it.
  static std::unique_ptr<CRichTextWidget> Make(int32_t width, int32_t height,
                                               const CRichText* doc = nullptr,
                                               float margin = 4.0f) {
    auto widget = std::make_unique<CRichTextWidget>();
    EXPECT_EQ(widget->SetShadowEnabled(0, 0), 0u);
    widget->SetVisible(1, 0);
    EXPECT_EQ(widget->SetMargins(margin, margin, margin, margin, 0), 0u);
    EXPECT_EQ(widget->SetSize(width, height, 0), 0u);
    if (doc != nullptr) {
      EXPECT_EQ(widget->SetDocument(*doc, 0), 0u);
    }
    return widget;
  }

  // A key as the toolkit delivers it; whether the widget took it.
  static bool Key(CRichTextWidget& widget, uint32_t code, gCStatus expected = 0) {
    CWidget* handled = nullptr;
    EXPECT_EQ(widget.OnKeyDown(handled, code), expected) << "key " << int32_t(code);
    return handled == &widget;
  }

  void Click(CRichTextWidget& widget, IPoint at) {
    CWidget* handled = nullptr;
    EXPECT_EQ(widget.OnLeftButtonDown(handled, at), 0u);
    EXPECT_EQ(handled, &widget);
  }

  static std::u16string TextOf(CRichTextWidget& widget) {
    return std::u16string(widget.GetTextBuffer());
  }

  static int32_t AnchorIndex(CRichTextWidget& widget) {
    return widget.PositionToIndex(widget.GetAnchorPosition());
  }

  ScriptedApp& App() { return *app_; }
  plat::MemoryClipboard& Clipboard() { return clipboard_; }

 private:
  plat::HeadlessBackend backend_;
  plat::MemoryClipboard clipboard_;
  std::unique_ptr<ScriptedApp> app_;
  std::unique_ptr<SystemFontSource> source_;
};

struct Run {
  int32_t start = 0;
  float size = 16.0f;
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint32_t colour = 0xFF000000u;
  uint32_t font = 0;
};

// A document in the named faces with the runs and paragraph records (start, alignment) given;
// no runs at all for an empty list.
inline CRichText Doc(const std::u16string& text, const std::vector<Run>& runs,
                     const std::vector<std::pair<int32_t, uint32_t>>& paragraphs = {},
                     const std::vector<std::u16string>& faces = {u"DejaVu Sans"}) {
  std::vector<RunSpec> specs;
  for (const Run& r : runs) {
    specs.push_back(RunSpec{r.start, r.font, r.size, r.bold, r.italic, r.underline, r.colour});
  }
  return MakeDoc(text, faces, specs, paragraphs);
}

inline CRichText Plain(const std::u16string& text, float size = 16.0f) {
  return Doc(text, {{0, size}});
}

inline CRichText Mono(const std::u16string& text) {
  return Doc(text, {{0, 16.0f}}, {}, {u"DejaVu Sans Mono"});
}

// An opaque canvas the widget draws into as the toolkit would.
struct Canvas {
  Canvas(int32_t w, int32_t h, uint32_t fill) : image(w, h) {
    CImNav nav(&image);
    nav.Fill(&fill);
  }
  gCStatus Draw(CRichTextWidget& widget, uint32_t opacity = 255) {
    BlendContext blend;
    return widget.DrawContent(IRect{0, 0, image.GetWidth(), image.GetHeight()}, &image, opacity,
                              blend);
  }
  uint32_t At(int32_t x, int32_t y) {
    CImNav nav(&image);
    return nav.Row(y)[x];
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
    }
    return out;
  }
  CImage image;
};

}  // namespace richtexttest
