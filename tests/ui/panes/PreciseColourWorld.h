/*
 * Builds the surroundings in which a precise colour pane can be created, opened, dragged and
 * closed without resource files or a real engine. The fixture installs a recording engine and UI
 * host over those of the base world, and TreePane replaces the loading of widgets with small trees
 * built in code. Open and OpenFloating create a pane on such a tree and make it the active one,
 * which DragControl then drives through injected pointer events. What the pane sends out ends in
 * the lists of the engine, owner and host, where tests read it. TearDown destroys the panes first
 * and then puts the base world's host back.
 */
#pragma once
// The colour panes' world: the pane world with an engine that keeps a colour, a metallic value
// and an auto-trace state, an owner that keeps answers, a UI host with the shared picker mode,
// and the precise panes with their trees made here.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PaneTestSupport.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/gCStringTable.h"
#include "platform/Input.h"
#include "support/TestPaths.h"
#include "tools/respack/StringSource.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/CKV3FloatingPreciseColourPane.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace precisetest {

using panetest::PaneWorld;
namespace ids = precise_ids;

// 101 by 51 pixels leave 100 and 50 steps, so a local point such as 30, 10 means the round
// fractions 0.3 and 0.8. The strip is as high as the field, so a row means the same in both.
constexpr int32_t kFieldW = 101;
constexpr int32_t kFieldH = 51;
constexpr int32_t kStripH = 51;

// The engine's colour, answered to reads and taken from writes; every write is kept.
class ColourEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // b is the address of the value to fill or to take, so a zero is refused before any of the
    // casts below.
    if (b == 0) return 0;
    switch (id) {
      case 0xFF001174u: {
        auto* c = reinterpret_cast<CColourValue*>(b);
        // Flag 0 is a read, which copies the colour out and leaves no trace. Any other flag is a
        // write, which changes the kept colour and is recorded with its sender, so tests can count
        // writes alone.
        if (flag == 0) {
          *c = colour;
        } else {
          colour = *c;
          writes.push_back({a, *c});
        }
        return 1;
      }
      case 0xFF00107Au:
        if (flag == 0) {
          *reinterpret_cast<float*>(b) = metallic;
        } else {
          metallic = *reinterpret_cast<float*>(b);
          metallicWrites.push_back(metallic);
        }
        return 1;
      // Reads give the current state; a write is answered with 1 but changes nothing. A test that
      // wants another state sets the field directly.
      case 0xFF00002Au:
        if (flag == 0) *reinterpret_cast<uint32_t*>(b) = autoTrace;
        return 1;
      case 0xFF00002Bu:
        // This value is 64 bits wide, unlike the 32-bit state above, so the caller's variable must
        // have room for eight bytes.
        if (flag == 0) *reinterpret_cast<uint64_t*>(b) = traced;
        return 1;
      default:
        return 0;
    }
  }
  struct Write {
    // The first message argument as it came, which for an answer from a pane is the pane's
    // address. It is a number to compare, not a pointer to follow.
    uint64_t sender;
    CColourValue colour;
  };
  CColourValue colour;
  std::vector<Write> writes;
  float metallic = 0.25f;
  std::vector<float> metallicWrites;
  uint32_t autoTrace = 0;
  uint64_t traced = 0;
};

class ColourOwner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    // The colour is copied, so the answer stays readable after the pane that sent it is gone.
    // Other messages are dropped, and the result is 0 either way.
    if (b != 0 && id == 0xFF001153u) answers.push_back({a, *reinterpret_cast<CColourValue*>(b)});
    return 0;
  }
  std::vector<ColourEngine::Write> answers;
};

// The UI manager's share: commands and the shared picker mode.
class PickerHost : public panetest::PaneHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* p, gCCmdTarget*) override {
    // A command's value is read as 32 bits. A null pointer is noted as 0xFFFFFFFF, which keeps a
    // command without a value apart from one whose value is 0.
    commands.push_back({id, p != nullptr ? *static_cast<uint32_t*>(p) : 0xFFFFFFFFu});
    return 0;
  }
  // The slot is ignored: one mode serves whichever slot is asked for.
  uint32_t GetPickerMode(PickerModeSlot) const override { return mode; }
  void SetPickerMode(PickerModeSlot, uint32_t m) override { mode = m; }
  std::vector<std::pair<uint32_t, uint32_t>> commands;
  // A pane opened by a test that does not set the mode starts in mode 2.
  uint32_t mode = 2;
};

// Gives back a new widget without a parent; the caller adds it to a tree or hands it out as the
// root of one.
inline CCoWidget* Box(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  auto* widget = new CCoWidget();
  widget->SetId(id);
  (void)widget->SetPosition(x, y, 0);
  (void)widget->SetSize(w, h, 0);
  (void)widget->SetColour(colour, 0);
  widget->SetVisible(1, 0);
  widget->SetEventMask(0x50, 0);
  return widget;
}

inline CImWidget* Picture(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* widget = new CImWidget();
  widget->SetId(id);
  (void)widget->SetPosition(x, y, 0);
  (void)widget->SetSize(w, h, 0);
  widget->SetVisible(1, 0);
  widget->SetClickThreshold(1);
  auto* image = new CImage(w, h);
  auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
  // The pixels start as opaque black because the painters keep the alpha they find. Left at alpha
  // 0, the field and strip would stay transparent after being drawn.
  for (int32_t i = 0; i < w * h; ++i) p[i] = 0xFF000000u;
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not compile in
  // a function that returns one.
  EXPECT_EQ(widget->SetImage(image, 0, 0), 0u);
  return widget;
}

// The pane with its trees made here: the control-pane frame and bar, and a content tree with
// the field, strip, their markers, swatch, revert, auto-trace button and six sliders.
template <typename Base>
class TreePane : public Base {
 public:
  // The three settings shape the tree, so they have to be set before the pane is created, as Open
  // and OpenFloating do.
  bool noStrip = false;
  int32_t fieldWidth = kFieldW;
  std::u16string titleText;

 protected:
  // Stands in for loading by id: each call builds a fresh tree, so panes share no widgets. An id
  // it does not know gives null.
  CWidget* LoadWidget(uint32_t id) override {
    switch (id) {
      case kControlPaneFrameId: {
        CCoWidget* frame = Box(id, 0, 0, 260, 40, 0xFFD8D8D8u);
        CCoWidget* handle = Box(kControlPaneHandleId, 0, 0, 260, 20, 0xFF506070u);
        handle->SetVisible(0, 0);
        (void)handle->AddChild(Box(kControlPaneCloseId, 240, 2, 16, 16, 0xFFC04040u), 0);
        (void)frame->AddChild(handle, 0);
        return frame;
      }
      case kPaneTitleBarId: {
        CCoWidget* bar = Box(id, 0, 0, 260, 20, 0x00000000u);
        auto* title = new CTxWidget();
        title->SetId(kPaneTitleTextId);
        (void)title->SetSize(100, 16, 0);
        (void)bar->AddChild(title, 0);
        (void)bar->AddChild(Box(kPaneCloseButtonId, 240, 2, 16, 16, 0xFFC04040u), 0);
        return bar;
      }
      case kControlPaneBarId: {
        CCoWidget* bar = Box(id, 0, 0, 260, 30, 0xFFB0B0B0u);
        (void)bar->AddChild(Box(kControlPaneOkId, 0, 0, 80, 24, 0xFF40A040u), 0);
        (void)bar->AddChild(Box(kControlPaneCancelId, 120, 0, 80, 24, 0xFFA04040u), 0);
        return bar;
      }
      // Both kinds of pane get the same tree, and the floating one some more controls on top. Its
      // off and on marks for auto-trace fill the same rectangle, with the toggle just below them.
      case ids::kPane:
      case floating_precise_ids::kPane: {
        CCoWidget* tree = Box(id, 0, 0, 260, 220, 0xFFE8E4DCu);
        if (id == floating_precise_ids::kPane) {
          namespace f = floating_precise_ids;
          (void)tree->AddChild(Box(f::kMetallic, 20, 190, 200, 14, 0xFFC0C0C0u), 0);
          (void)tree->AddChild(Box(f::kTraceOff, 4, 40, 12, 10, 0xFF208020u), 0);
          (void)tree->AddChild(Box(f::kTraceOn, 4, 40, 12, 10, 0xFF802020u), 0);
          (void)tree->AddChild(Box(f::kTraceToggle, 4, 52, 12, 10, 0xFF808080u), 0);
          auto* title = new CTxWidget();
          title->SetId(f::kTitle);
          title->SetSizeToText(1);
          (void)title->SetFontName(gCString(u"DejaVu Sans"), 0, 0);
          (void)title->SetWordWrap(0, 0, 0);
          (void)title->SetPosition(20, 2, 0);
          (void)title->SetSize(10, 30, 0);
          title->SetVisible(1, 0);
          if (!titleText.empty()) (void)title->SetText(gCString(titleText.c_str()), 1, 0);
          (void)tree->AddChild(title, 0);
          (void)title->PrepareImage();
        }
        // Children 1 and 2 are the markers of field and strip. They are placed inside their
        // pictures, so their positions count from the picture's corner.
        CImWidget* field = Picture(ids::kField, 20, 20, fieldWidth, kFieldH);
        (void)field->AddChild(Picture(1, 0, 0, 6, 6), 0);
        (void)tree->AddChild(field, 0);
        if (!noStrip) {
          CImWidget* strip = Picture(ids::kStrip, 140, 20, 12, kStripH);
          (void)strip->AddChild(Picture(2, 0, 0, 12, 4), 0);
          (void)tree->AddChild(strip, 0);
        }
        (void)tree->AddChild(Box(ids::kSwatch, 170, 20, 30, 30, 0xFF000000u), 0);
        (void)tree->AddChild(Box(ids::kRevert, 210, 20, 30, 30, 0xFF000000u), 0);
        (void)tree->AddChild(Box(ids::kAutoTrace, 4, 20, 12, 10, 0xFF808080u), 0);
        // The slider ids must be six consecutive numbers starting at kHue. Rows are 16 apart and
        // 14 high, so they run from 90 to 184 and end above the metallic control at 190.
        for (int i = 0; i < 6; ++i)
          (void)tree->AddChild(
              Box(ids::kHue + static_cast<uint32_t>(i), 20, 90 + 16 * i, 200, 14, 0xFFC0C0C0u), 0);
        return tree;
      }
      default:
        return nullptr;
    }
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

using TestPrecisePane = TreePane<CKV3PreciseColourPane>;
using TestFloatingPane = TreePane<CKV3FloatingPreciseColourPane>;

class PreciseWorld : public PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    host_.transitions = 0;
    // Takes the place of the host installed by the base SetUp, which is why the base runs first.
    SetUiHost(&picker_);
    picker_.transitions = 0;
    SetEngineCommandTarget(&engine_);
  }
  // Titles measure their text in DejaVu Sans.
  void UseFonts() {
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    // Each byte of the path becomes one UTF-16 unit, which is right for ASCII paths.
    const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    // The registered pointer is not an owner: fonts_ keeps the source alive, and TearDown
    // unregisters it before the member is destroyed.
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
  }
  // The order matters: panes go while the host, engine and resources they may still call are in
  // place. The font hosts are removed only if UseFonts set them up, and the base world's host
  // returns before the base TearDown runs.
  void TearDown() override {
    floating_.reset();
    pane_.reset();
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    if (fonts_) {
      UninstallAppResourceHosts();
      SetSystemFontSource(nullptr);
    }
    picker_.DeleteReleased();
    SetEngineCommandTarget(nullptr);
    SetUiHost(&host_);
    PaneWorld::TearDown();
  }
  TestPrecisePane& Open(gCCmdTarget* owner, const CColourValue* start = nullptr,
                        bool noStrip = false) {
    // Assigning destroys a pane left from an earlier call, so references to it end here.
    pane_ = std::make_unique<TestPrecisePane>();
    pane_->noStrip = noStrip;
    // The unique_ptr owns the pane. If the pane also deleted itself on closing, it would be freed
    // twice.
    pane_->destroyWhenClosed = 0;
    active_ = pane_.get();
    EXPECT_EQ(pane_->Create(owner, root_, 0), 0u);
    // The starting colour travels as an address in an integer; null becomes 0, and the pane then
    // takes the engine's colour.
    EXPECT_EQ(pane_->Open(0, 0, reinterpret_cast<uint64_t>(start), owner), 0u);
    return *pane_;
  }
  // A screen point of a pane widget.
  IPoint OnScreen(CWidget* widget, int32_t x, int32_t y) {
    IPoint p{x, y};
    widget->LocalToWindow(p);
    return p;
  }
  // Presses the control and walks the pointer through the screen points, one a tick.
  void DragControl(uint32_t id, const std::vector<IPoint>& points) {
    CKV2Control* control = active_->FindControl(id);
    ASSERT_NE(control, nullptr);
    // Needs at least one point. The button must be down before the press message is sent, because
    // the pane follows the drag inside that call and looks at the button's state.
    backend_.InjectPointerMove(points[0].x, points[0].y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    const int start = app_->ticks;
    // Runs on the ticks that pass while HandleMessage is still busy with the drag. The tick count
    // since the start picks the point: with two points, 0 and 1 move the pointer and 2 releases
    // the button, which lets the drag end.
    app_->onTick = [=, this](int tick) {
      const size_t n = static_cast<size_t>(tick - start);
      if (n < points.size()) {
        backend_.InjectPointerMove(points[n].x, points[n].y);
      } else {
        backend_.InjectButton(plat::vk::LButton, false);
      }
      Drain();
    };
    IPoint local{1, 1};
    EXPECT_EQ(active_->HandleMessage(control_msg::kPress, reinterpret_cast<uint64_t>(control),
                                     reinterpret_cast<uint64_t>(&local), 1),
              2);
    // Removed again, or later ticks would go on injecting button releases into the rest of the
    // test.
    app_->onTick = nullptr;
  }

  TestFloatingPane& OpenFloating(const std::u16string& title = u"",
                                 const CColourValue* colour = nullptr) {
    // The title has to be in place before Create, as the tree is built from it. This pane has no
    // owner.
    floating_ = std::make_unique<TestFloatingPane>();
    floating_->titleText = title;
    active_ = floating_.get();
    EXPECT_EQ(floating_->Create(nullptr, root_, 0), 0u);
    EXPECT_EQ(floating_->Open(0, 0, reinterpret_cast<uint64_t>(colour), nullptr), 0u);
    return *floating_;
  }
  // The string table from entries in the source syntax ("<id> <name> <text>").
  void UseStrings(const std::string& source) {
    std::vector<StringEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseStringSource("test", source, &entries, &error)) << error;
    gCMemFile file;
    ASSERT_EQ(WriteStringEntries(entries, &file), 0u);
    // Writing leaves the position at the end of the memory file, so it goes back to the start
    // before the table reads it.
    ASSERT_EQ(file.Rewind(), 0u);
    strings_.Clear();
    ASSERT_EQ(strings_.Load(&file, 1), 0u);
    AppResourceSet set;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
  }

  gCStringTable strings_;
  CResourcePool pools_[kResourcePoolCount];
  std::unique_ptr<SystemFontSource> fonts_;
  // Not an owner: it points at the pane opened last, whichever kind it is, and is stale once that
  // pane is reset.
  CKV3PreciseColourPane* active_ = nullptr;
  std::unique_ptr<TestFloatingPane> floating_;
  PickerHost picker_;
  ColourEngine engine_;
  ColourOwner colourOwner_;
  std::unique_ptr<TestPrecisePane> pane_;
};

}  // namespace precisetest
