// The canvas controls over the packed tree: the values read from the engine's paper, drags that
// move only the preview and releases that apply the paper once, the scale and depth curves
// through the real sliders, the colour button's click and hold, the preset menu, the tab pages,
// and the local mode the new painting dialog uses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "PaperPaneSupport.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCFPath.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/paper/CKV4CanvasControls.h"
#include "ui/floating/paper/PaperIds.h"
#include "ui/floating/paper/PaperPaneMakers.h"
#include "ui/panes/CKV3FloatingColourPicker.h"
#include "ui/panes/CKV3NewFile.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace canvascontrolstest {
namespace {

namespace pid = paper_ids;
using paperpanes::PaperWorld;

// SetUp gives the engine a known paper, grain and pattern, and Open() then builds a pane that
// reads them. Tests move controls with Tell(), whose last argument is false during a drag and true
// at the release, and then look at what reached paperEngine_ (the paper and the messages) and
// paperHost_ (commands and errors). With a local preset the same pane must leave the engine alone.
class CanvasControlsPane : public PaperWorld {
 public:
  void SetUp() override {
    PaperWorld::SetUp();
    // The record is filled before any pane exists, because the controls take their first positions
    // from it when they open.
    PaperSettings& paper = paperEngine_.canvas;
    paper.colour = 0xFF8090A0u;
    paper.opacity = 128;
    paper.scale = 0.25f;
    paper.depth = 0.5f;
    paper.reflect = 0.25f;
    paper.flag = 1;
    (void)paper.name.AssignUtf8("/papers/Rough Watercolour.cpr");
    grain_ = paperpanes::StripedGrain(16, 16, 4);
    // The engine gets a raw pointer; grain_ keeps the image alive for as long as the test runs.
    paperEngine_.canvasGrain = grain_.get();
    paperEngine_.pattern.opacity = 0.5f;
    paperEngine_.pattern.scaleSlider = 0.75f;
  }
  // The pane is closed and destroyed while the world it was created in still stands. The preset
  // manager is cleared here for all tests, because those that register one hand over the address
  // of a local.
  void TearDown() override {
    if (pane_ != nullptr) {
      (void)pane_->Close(0, 0, 0);
      pane_.reset();
    }
    GetUiDataManagers().SetCanvasPresets(nullptr);
    PaperWorld::TearDown();
  }
  // The order counts: modal is set before Create(), and the local preset goes in before Open(), so
  // the controls show its values from the start. A local preset takes effect only in a modal pane.
  // The reference is good until the next call, which replaces pane_.
  CKV4CanvasControls& Open(uint32_t modal = 0, const CKV3CanvasPreset* local = nullptr) {
    pane_ = std::make_unique<CKV4CanvasControls>();
    // pane_ owns the object and tests read it after Close() or Dismiss(), so closing must not
    // delete it.
    pane_->destroyWhenClosed = 0;
    pane_->modal = modal;
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    if (local != nullptr) {
      EXPECT_EQ(pane_->SetLocalPreset(local), 0u);
    }
    EXPECT_EQ(pane_->Open(0, 1, 0, &owner_), 0u);
    return *pane_;
  }
  // Null when the id is missing or belongs to another kind of control.
  CKV4Slider* Slider(uint32_t id) { return dynamic_cast<CKV4Slider*>(pane_->FindControl(id)); }
  CKV2Control* Control(uint32_t id) { return pane_->FindControl(id); }
  // Reads the text beside the preview picture, which is the preset's name or "None". It gives an
  // empty string if the caption widget is not a text widget.
  std::u16string Caption() {
    CWidget* picker = pane_->GetContentWidget()->FindChildById(pid::kPreview);
    auto* text = dynamic_cast<CTxWidget*>(picker->FindChildById(CKV4PatternPicker::kCaptionId));
    gCString out;
    if (text != nullptr) text->GetText(out);
    return out.Text();
  }
  uint32_t PreviewPixel(int32_t x, int32_t y) {
    CImage* image = pane_->GetPreviewImage();
    return reinterpret_cast<const uint32_t*>(image->GetPixels())[y * image->GetStride() / 4 + x];
  }
  std::unique_ptr<CImage8> grain_;
  std::unique_ptr<CKV4CanvasControls> pane_;
};

TEST_F(CanvasControlsPane, BuildsEveryControlFromThePackedTreeAndShowsThePaper) {
  CKV4CanvasControls& pane = Open();
  EXPECT_EQ(pane.GetPaneId(), static_cast<PaneId>(pid::kCanvasPane));
  EXPECT_EQ(pane.panelStateId, pid::kCanvasStateTag);
  for (uint32_t id : {pid::kPreview, pid::kLighting, pid::kColour, pid::kOpacity, pid::kReflect,
                      pid::kTabs, pid::kGrain, pid::kGrainScale, pid::kDepth, pid::kPattern,
                      pid::kPatternOpacity, pid::kPatternScale})
    EXPECT_NE(Control(id), nullptr) << id;
  // Every slider reports while dragged and once at the release.
  for (uint32_t id : {pid::kOpacity, pid::kReflect, pid::kGrainScale, pid::kDepth,
                      pid::kPatternOpacity, pid::kPatternScale}) {
    ASSERT_NE(Slider(id), nullptr) << id;
    EXPECT_EQ(Slider(id)->GetLiveReporting(), 0u) << id;
  }
  ASSERT_NE(pane.GetPreviewCanvas(), nullptr);
  EXPECT_EQ(pane.GetPreviewCanvas()->GetCanvasKind(), kCanvasControlPreview);
  CWidget* picture = pane.GetContentWidget()
                         ->FindChildById(pid::kPreview)
                         ->FindChildById(CKV4PatternPicker::kPictureId);
  // The preview image has the exact size of the widget that shows it, so it needs no scaling.
  EXPECT_EQ(pane.GetPreviewImage()->GetWidth(), picture->GetWidth());
  EXPECT_EQ(pane.GetPreviewImage()->GetHeight(), picture->GetHeight());

  // The engine holds the full path "/papers/Rough Watercolour.cpr"; folder and extension are left
  // out of the caption.
  EXPECT_EQ(Caption(), u"Rough Watercolour");
  // Opacity is stored as a byte, so 128 stands at 128 / 255, about 0.502, and the field below
  // reads 50.2%.
  EXPECT_NEAR(Slider(pid::kOpacity)->GetPosition(), 128.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(Slider(pid::kReflect)->GetPosition(), 0.25f, 1e-6f);
  // The scale curve has two parts. The figures in these tests fit 50 + 200 * s * s for a stored s
  // below 0.5 and 400 * s * s from there on: 0.25 shows as 62.5, and the pattern's 0.75 shows as
  // 225.
  EXPECT_NEAR(Slider(pid::kGrainScale)->GetDisplayValue(), 62.5f, 1e-3f);
  // Depth is shown as a hundred times the stored value, so 0.5 reads 50, and its field has no
  // percent sign.
  EXPECT_NEAR(Slider(pid::kDepth)->GetDisplayValue(), 50.0f, 1e-3f);
  EXPECT_NEAR(Slider(pid::kPatternOpacity)->GetPosition(), 0.5f, 1e-6f);
  EXPECT_NEAR(Slider(pid::kPatternScale)->GetDisplayValue(), 225.0f, 1e-3f);
  // Each value field reads what its slider stands at.
  const struct {
    uint32_t id;
    std::u16string shown;
  } fields[] = {{pid::kOpacity, u"50.2%"},        {pid::kReflect, u"25.0%"},
                {pid::kGrainScale, u"62.5%"},     {pid::kDepth, u"50.0"},
                {pid::kPatternOpacity, u"50.0%"}, {pid::kPatternScale, u"225.0%"}};
  for (const auto& f : fields) {
    gCString text;
    ASSERT_NE(Slider(f.id)->ValueEdit(), nullptr) << f.id;
    Slider(f.id)->ValueEdit()->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), f.shown) << f.id;
  }
  EXPECT_EQ(dynamic_cast<CKV4ToggleControl*>(Control(pid::kLighting))->IsChecked(), 1u);
  CWidget* face = Control(pid::kColour)->GetWidget()->FindChildById(pid::kColourFace);
  uint32_t colour = 0;
  EXPECT_EQ(dynamic_cast<CCoWidget*>(face)->GetColour(colour), 0xFF8090A0u);
  // The grain is tiled into its thumbnail: the stripes show.
  CImage* thumb = pane.GetGrainThumbnail();
  // Pixel 4 lies in the next stripe and pixel 8 in the one after it, so the first differs from
  // pixel 0 and the second matches it.
  const auto* pixels = reinterpret_cast<const uint32_t*>(thumb->GetPixels());
  EXPECT_NE(pixels[0], pixels[4]) << "stripes";
  EXPECT_EQ(pixels[0], pixels[8]);
  // Reading the paper changes nothing.
  EXPECT_EQ(paperEngine_.Changes(), 0);
}

TEST_F(CanvasControlsPane, DraggingMovesOnlyThePreviewAndTheReleaseAppliesThePaperOnce) {
  CKV4CanvasControls& pane = Open();
  // Applications are counted from here, so that anything opening the pane might add is left out.
  const int before = paperEngine_.canvasApplied;
  // Two drag steps without a release: the engine must see neither the paper nor the message that
  // clears its name.
  Tell(pane, Slider(pid::kOpacity), 0.2f, false);
  Tell(pane, Slider(pid::kOpacity), 0.6f, false);
  EXPECT_EQ(paperEngine_.canvasApplied, before);
  EXPECT_EQ(paperEngine_.Count(pid::kMsgClearPaperName, 1), 0);
  EXPECT_EQ(Caption(), u"Rough Watercolour");
  Tell(pane, Slider(pid::kOpacity), 1.0f, true);
  EXPECT_EQ(paperEngine_.canvasApplied, before + 1);
  // The released position 1.0 is turned back into a byte, 1.0 * 255 = 255.
  EXPECT_EQ(paperEngine_.canvas.opacity, 255u);
  EXPECT_TRUE(paperEngine_.canvas.name.IsEmpty()) << "a changed paper has no preset's name";
  EXPECT_EQ(paperEngine_.Count(pid::kMsgClearPaperName, 1), 1);
  EXPECT_EQ(Caption(), u"None") << "text 3000000707 stands for an empty caption";
  // The pattern went out of the record: the engine's stays as it was.
  EXPECT_EQ(paperEngine_.pattern.opacity, 0.5f);
  EXPECT_EQ(paperEngine_.pattern.scaleSlider, 0.75f);
}

TEST_F(CanvasControlsPane, ScaleAndDepthSlidersStoreTheirCurves) {
  CKV4CanvasControls& pane = Open();
  // The grain scale is stored as a root of what is shown: 200 gives sqrt(200 / 400) = 0.7071 and
  // 400 gives 1, while 50, the low end, gives 0. The two parts of the curve meet at 100, stored as
  // 0.5. Depth is linear, from -100 as -1 to 100 as 1.
  const struct {
    uint32_t id;
    float shown;
    float stored;
  } cases[] = {
      {pid::kGrainScale, 200.0f, 0.70710678f},
      {pid::kGrainScale, 400.0f, 1.0f},
      {pid::kGrainScale, 50.0f, 0.0f},
      {pid::kGrainScale, 100.0f, 0.5f},
      {pid::kDepth, -100.0f, -1.0f},
      {pid::kDepth, 0.0f, 0.0f},
      {pid::kDepth, 100.0f, 1.0f},
      {pid::kDepth, 50.0f, 0.5f},
  };
  for (const auto& c : cases) {
    CKV4Slider* slider = Slider(c.id);
    // SetDisplayValue moves the slider and returns its new position, which is what Tell() has to
    // report; the shown figure itself would be out of range.
    Tell(pane, slider, slider->SetDisplayValue(c.shown), true);
    // The two sliders write different fields of the same record, so the field to check follows
    // from the id.
    const float stored =
        c.id == pid::kGrainScale ? paperEngine_.canvas.scale : paperEngine_.canvas.depth;
    EXPECT_NEAR(stored, c.stored, 1e-5f) << c.id << " " << c.shown;
  }
}

// The pattern is kept apart from the paper record. Its two values travel in messages of their own,
// one per release, and the paper is not applied for them.
TEST_F(CanvasControlsPane, PatternValuesGoOutOnlyAtTheRelease) {
  CKV4CanvasControls& pane = Open();
  CKV4Slider* scale = Slider(pid::kPatternScale);
  Tell(pane, Slider(pid::kPatternOpacity), 0.3f, false);
  Tell(pane, scale, scale->SetDisplayValue(200.0f), false);
  EXPECT_EQ(paperEngine_.Count(pid::kMsgPatternOpacity, 1), 0);
  EXPECT_EQ(paperEngine_.Count(pid::kMsgPatternScale, 1), 0);
  Tell(pane, Slider(pid::kPatternOpacity), 0.3f, true);
  Tell(pane, scale, scale->SetDisplayValue(200.0f), true);
  EXPECT_EQ(paperEngine_.Count(pid::kMsgPatternOpacity, 1), 1);
  EXPECT_EQ(paperEngine_.Count(pid::kMsgPatternScale, 1), 1);
  EXPECT_NEAR(paperEngine_.pattern.opacity, 0.3f, 1e-6f);
  // The pattern scale uses the same curve as the grain scale: 200 shown is sqrt(200 / 400) =
  // 0.7071 stored.
  EXPECT_NEAR(paperEngine_.pattern.scaleSlider, 0.70710678f, 1e-5f);
  EXPECT_EQ(paperEngine_.canvasApplied, 0) << "the paper itself stays";
  // Each of the two releases clears the preset's name, since a changed pattern no longer matches
  // the preset either.
  EXPECT_EQ(paperEngine_.Count(pid::kMsgClearPaperName, 1), 2);
}

TEST_F(CanvasControlsPane, LightingAndReflectionAreApplied) {
  // SetUp left the paper's flag at 1, so a toggle that read the record would come up checked.
  // Setting this to 0 before Open() tells the two sources apart.
  paperEngine_.lighting = 0;
  CKV4CanvasControls& pane = Open();
  auto* toggle = dynamic_cast<CKV4ToggleControl*>(Control(pid::kLighting));
  EXPECT_EQ(toggle->IsChecked(), 0u) << "the renderer's lighting, not the paper record's";
  Tell(pane, toggle, 1.0f, true);
  // Lighting goes to the host as a command with the new state as its word and the pane as its
  // sender.
  ASSERT_EQ(paperHost_.Count(pid::kCmdSetLighting), 1);
  EXPECT_EQ(paperHost_.commands.back().word, 1u);
  EXPECT_EQ(paperHost_.commands.back().sender, &pane);
  Tell(pane, Slider(pid::kReflect), 0.75f, true);
  EXPECT_NEAR(paperEngine_.canvas.reflect, 0.75f, 1e-6f);
  // One application for the toggle and one for the released reflection slider.
  EXPECT_EQ(paperEngine_.canvasApplied, 2);
}

TEST_F(CanvasControlsPane, AShortPressClicksAndAHoldOpensTheFloatingPicker) {
  CKV4CanvasControls& pane = Open();
  CKV2Control* button = Control(pid::kColour);
  // 400 ms: released first, the click opens the precise picker.
  EXPECT_EQ(HoldPress(pane, button, 4), 0);
  EXPECT_EQ(paperHost_.Count(0xB2DFA1B0u), 0);
  (void)pane.HandleMessage(control_msg::kClick, reinterpret_cast<uint64_t>(button), 0, 1);
  ASSERT_EQ(paperHost_.Count(0xB2DFA1A0u), 1);
  EXPECT_EQ(paperHost_.commands.back().sender, &pane);
  // The picker starts from the paper's present colour, which the command carries along.
  EXPECT_EQ(PackColour(paperHost_.commands.back().colour), 0xFF8090A0u);
  // 600 ms: the floating picker, and the press is taken over so no click follows.
  EXPECT_EQ(HoldPress(pane, button, 6), control_msg::kTakeOver);
  ASSERT_EQ(paperHost_.Count(0xB2DFA1B0u), 1);
  EXPECT_EQ(paperHost_.commands.back().sender, &pane);
  // Still the one from the short press: the hold has not opened the precise picker as well.
  EXPECT_EQ(paperHost_.Count(0xB2DFA1A0u), 1);
  // Taking the press over must not leave a mouse capture behind.
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_F(CanvasControlsPane, AColourComingBackIsStoredOpaque) {
  CKV4CanvasControls& pane = Open();
  // The precise picker's answer is taken with no owner named. The floating picker's answer carries
  // its owner in the first word and counts only when that is this pane. The pane is cast to
  // gCCmdTarget first, because the address of a base class part can differ from that of the whole
  // object.
  const struct {
    uint32_t message;
    uint64_t a;
    bool taken;
  } cases[] = {
      {kMsgPreciseColourAnswer, 0, true},
      {kMsgFloatingColourAnswer, reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&pane)),
       true},
      {kMsgFloatingColourAnswer, 0, false},  // another owner's answer
  };
  uint32_t expected = paperEngine_.canvas.colour;
  uint8_t red = 0x10;
  for (const auto& c : cases) {
    CColourValue colour;
    colour.SetRGB(static_cast<float>(red) / 255.0f, 0.5f, 0.25f);
    // Half transparent on purpose: the stored colour must come out with full alpha whatever the
    // picker sends.
    colour.alpha = 128.0f / 255.0f;
    (void)pane.HandleMessage(c.message, c.a, reinterpret_cast<uint64_t>(&colour), 1);
    // Keeps the low 24 bits of the answer and sets the alpha byte to 0xFF. For a refused answer,
    // expected stays at the colour of the case before.
    if (c.taken) expected = (PackColour(colour) & 0x00FFFFFFu) | 0xFF000000u;
    EXPECT_EQ(paperEngine_.canvas.colour, expected) << c.message;
    EXPECT_EQ(paperEngine_.canvas.colour >> 24, 0xFFu);
    // Red goes from 0x10 to 0x40 to 0x70, so each answer has its own colour, and the refused one
    // would show if it were stored.
    red = static_cast<uint8_t>(red + 0x30);
  }
}

TEST_F(CanvasControlsPane, ThePresetMenuOffersPasteAndForgetOnlyWithACopiedPreset) {
  CKV3CanvasPresetManager presets;
  // A local manager, registered by address; the fixture's TearDown clears the global pointer.
  GetUiDataManagers().SetCanvasPresets(&presets);
  CKV4CanvasControls& pane = Open();
  EXPECT_EQ(presets.GetCurrentPreset(), nullptr);
  // Paste without a copy fails with text 3000000236 and changes nothing.
  EXPECT_EQ(pane.OnPopupCommand(pid::kPresetMenu, pid::kEntryPaste), 0);
  EXPECT_EQ(paperEngine_.canvasApplied, 0);
  // Copy takes the painting's paper and pattern.
  EXPECT_EQ(pane.OnPopupCommand(pid::kPresetMenu, pid::kEntryCopy), 2);
  ASSERT_NE(presets.GetCurrentPreset(), nullptr);
  EXPECT_EQ(presets.GetCurrentPreset()->GetPaper()->colour, 0xFF8090A0u);
  EXPECT_EQ(presets.GetCurrentPreset()->GetCanvasValues()->opacity, 0.5f);
  // Paste applies the copy's paper with its pattern.
  paperEngine_.canvas.colour = 0xFF000000u;
  // The painting is changed after the copy, so the old values can only come back through the
  // paste.
  paperEngine_.pattern.opacity = 1.0f;
  EXPECT_EQ(pane.OnPopupCommand(pid::kPresetMenu, pid::kEntryPaste), 0);
  EXPECT_EQ(paperEngine_.canvas.colour, 0xFF8090A0u);
  EXPECT_EQ(paperEngine_.pattern.opacity, 0.5f);
  // Forget drops it.
  EXPECT_EQ(pane.OnPopupCommand(pid::kPresetMenu, pid::kEntryForget), 2);
  EXPECT_EQ(presets.GetCurrentPreset(), nullptr);
  // The current colour: live, through the canvas colour command.
  EXPECT_EQ(pane.OnPopupCommand(pid::kPresetMenu, pid::kEntryColour), 2);
  ASSERT_EQ(paperHost_.Count(pid::kCmdSetCanvasColour), 1);
  // The command's word is the current colour, packed with full alpha. Unlike the lighting command,
  // it names no sender.
  EXPECT_EQ(paperHost_.commands.back().word, 0xFF204060u);
  EXPECT_EQ(paperHost_.commands.back().sender, nullptr);
}

TEST_F(CanvasControlsPane, AFailedPasteReportsText236) {
  CKV3CanvasPresetManager presets;
  GetUiDataManagers().SetCanvasPresets(&presets);
  CKV4CanvasControls& pane = Open();
  ASSERT_EQ(pane.OnPopupCommand(pid::kPresetMenu, pid::kEntryCopy), 2);
  // The copy is made first, so the paste has a preset to apply and fails only because the engine
  // refuses it.
  paperEngine_.refuseApply = true;
  const size_t errors = paperHost_.errors.size();
  EXPECT_EQ(pane.OnPopupCommand(pid::kPresetMenu, pid::kEntryPaste), 0);
  // Just one more error, with code 6; the menu command itself still answers 0.
  ASSERT_EQ(paperHost_.errors.size(), errors + 1);
  EXPECT_EQ(paperHost_.errors.back(), 6u);
}

TEST_F(CanvasControlsPane, EachTabPageHasItsKeyboardRingAndBodyHeight) {
  CKV4CanvasControls& pane = Open();
  // The table goes to the pattern page and then back to the grain page, so each page is checked
  // both shown and hidden.
  const struct {
    float tab;
    uint32_t page;
    // Opacity and reflection stand above the tabs and belong to both rings; the last two places
    // change with the page.
    uint32_t ring[4];
  } cases[] = {
      {1.0f,
       pid::kPatternPage,
       {pid::kOpacity, pid::kReflect, pid::kPatternOpacity, pid::kPatternScale}},
      {0.0f, pid::kGrainPage, {pid::kOpacity, pid::kReflect, pid::kGrainScale, pid::kDepth}},
  };
  for (const auto& c : cases) {
    Tell(pane, Control(pid::kTabs), c.tab, true);
    EXPECT_EQ(pane.GetCurrentPage(), c.page);
    CWidget* shown = pane.GetContentWidget()->FindChildById(c.page);
    CWidget* other = pane.GetContentWidget()->FindChildById(
        c.page == pid::kGrainPage ? pid::kPatternPage : pid::kGrainPage);
    EXPECT_EQ(shown->IsVisible(), 1u);
    EXPECT_EQ(other->IsVisible(), 0u);
    for (size_t i = 0; i < 4; ++i) {
      // The ring closes on itself: after index 3 comes (3 + 1) % 4 = 0, and before index 0 comes
      // (0 + 3) % 4 = 3.
      EXPECT_EQ(Slider(c.ring[i])->GetNextSlider(), Slider(c.ring[(i + 1) % 4])) << c.page << i;
      EXPECT_EQ(Slider(c.ring[i])->GetPreviousSlider(), Slider(c.ring[(i + 3) % 4])) << c.page << i;
    }
    // The body ends 20 pixels below the shown page, so its height changes with the page.
    EXPECT_EQ(pane.GetContentWidget()->GetHeight(),
              shown->GetPosition().y + shown->GetHeight() + 20);
  }
  EXPECT_EQ(paperEngine_.Changes(), 0) << "a page changes nothing";
}

// A local pane works on its own copy of the dialog's preset. Every kind of edit is tried here
// (sliders, a picker's answer, the menu), and each must end up in that copy and neither in the
// engine nor in the dialog's preset.
TEST_F(CanvasControlsPane, LocalModeEditsItsOwnPresetAndSendsNoChange) {
  CKV3CanvasPreset dialogs;
  PaperSettings paper;
  paper.colour = 0xFF112233u;
  paper.opacity = 200;
  CanvasImageRecord pattern;
  ASSERT_EQ(dialogs.SetData(&paper, &pattern), 0u);
  CKV4CanvasControls& pane = Open(1, &dialogs);
  ASSERT_TRUE(pane.IsLocal());
  EXPECT_NE(pane.GetLocalPreset(), &dialogs) << "a copy of its own";
  EXPECT_NEAR(Slider(pid::kOpacity)->GetPosition(), 200.0f / 255.0f, 1e-6f);
  // Body height without the margin when modal.
  CWidget* page = pane.GetContentWidget()->FindChildById(pid::kGrainPage);
  EXPECT_EQ(pane.GetContentWidget()->GetHeight(), page->GetPosition().y + page->GetHeight());
  const size_t heardBefore = paperEngine_.heard.size();
  (void)heardBefore;
  // The position 0.2 becomes the byte 51, as 0.2 * 255 = 51.
  Tell(pane, Slider(pid::kOpacity), 0.2f, true);
  // Tell() reports a position and not the shown value. 0 is the left end of the depth slider,
  // which is stored as -1.
  Tell(pane, Slider(pid::kDepth), 0.0f, true);
  Tell(pane, Slider(pid::kPatternOpacity), 0.4f, true);
  CColourValue colour;
  colour.SetRGB(1.0f, 0.0f, 0.0f);
  colour.alpha = 0.5f;
  (void)pane.HandleMessage(kMsgPreciseColourAnswer, 0, reinterpret_cast<uint64_t>(&colour), 1);
  // Comes after the red answer and replaces it, so the colour checked below is the current one,
  // 0xFF204060.
  EXPECT_EQ(pane.OnPopupCommand(pid::kPresetMenu, pid::kEntryColour), 2);
  EXPECT_EQ(paperEngine_.Changes(), 0) << "nothing that changes the painting";
  EXPECT_EQ(pane.GetLocalPreset()->GetPaper()->opacity, 51u);
  EXPECT_EQ(pane.GetLocalPreset()->GetPaper()->depth, -1.0f);
  EXPECT_EQ(pane.GetLocalPreset()->GetPaper()->colour, 0xFF204060u);
  EXPECT_NEAR(pane.GetLocalPreset()->GetCanvasValues()->opacity, 0.4f, 1e-6f);
  EXPECT_EQ(dialogs.GetPaper()->opacity, 200u) << "the dialog's preset as it was";
  EXPECT_EQ(dialogs.GetPaper()->colour, 0xFF112233u);
}

TEST_F(CanvasControlsPane, LocalOkHandsThePresetToTheOwnerAndCancelHandsNothing) {
  CKV3CanvasPreset dialogs;
  PaperSettings paper;
  CanvasImageRecord pattern;
  ASSERT_EQ(dialogs.SetData(&paper, &pattern), 0u);
  CKV4CanvasControls& pane = Open(1, &dialogs);
  Tell(pane, Slider(pid::kReflect), 0.5f, true);
  // Cancel closes the pane without a message to the owner, so the edit above must not reach the
  // dialog.
  EXPECT_EQ(pane.Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(owner_.Count(pid::kMsgChosen), 0);
  EXPECT_EQ(pane.open, 0u);
  // The pane object is used again. The dialog's preset has to be set before each Open(), or the
  // cancelled edit would still be in the copy.
  ASSERT_EQ(pane.SetLocalPreset(&dialogs), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  EXPECT_EQ(pane.GetLocalPreset()->GetPaper()->reflect, 0.0f) << "started again from the dialog's";
  Tell(pane, Slider(pid::kReflect), 0.5f, true);
  EXPECT_EQ(pane.Dismiss(kControlPaneOkId), 0u);
  ASSERT_EQ(owner_.Count(pid::kMsgChosen), 1);
  const auto& heard = owner_.heard.back();
  EXPECT_EQ(heard.a, reinterpret_cast<uint64_t>(&pane));
  // The message carries a pointer to the pane's own preset and not a copy, so the pane has to stay
  // alive while the owner reads it.
  EXPECT_EQ(heard.b, reinterpret_cast<uint64_t>(pane.GetLocalPreset()));
  EXPECT_EQ(pane.GetLocalPreset()->GetPaper()->reflect, 0.5f);
  EXPECT_EQ(paperEngine_.Changes(), 0);
}

// The call is answered with 0 and has no effect: a pane that isn't modal goes on editing the
// painting.
TEST_F(CanvasControlsPane, ALivePaneTakesNoLocalPreset) {
  CKV3CanvasPreset dialogs;
  PaperSettings paper;
  CanvasImageRecord pattern;
  ASSERT_EQ(dialogs.SetData(&paper, &pattern), 0u);
  CKV4CanvasControls& pane = Open();
  EXPECT_EQ(pane.SetLocalPreset(&dialogs), 0u);
  EXPECT_FALSE(pane.IsLocal());
}

TEST_F(CanvasControlsPane, TheControlBlocksStartWithTheirDefaultsAndATabStripNeedsItsTexts) {
  // Built with its defaults and nothing else, since the checks are about the values a control
  // block has before any packed data fills it.
  const CKV4PatternPickerData picker;
  const struct {
    const char* field;
    uint32_t value;
    uint32_t expected;
  } defaults[] = {
      {"opens menu", picker.hasMenu, 1},           {"second menu", picker.menuVariant, 0},
      {"side part", picker.showCaption, 1},        {"flag", picker.fourthFlag, 0},
      {"light at top", picker.backgroundOrder, 1},
  };
  for (const auto& d : defaults) {
    EXPECT_EQ(d.value, d.expected) << d.field;
  }
  EXPECT_TRUE(picker.caption.IsEmpty());
  EXPECT_EQ(picker.picture, nullptr);
  const CKV4TabControlData tabs;
  EXPECT_EQ(static_cast<int32_t>(tabs.imageListId), -1) << "no tab images";
  // A strip whose text list is not there fails with 24; the pane then leaves it out.
  std::unique_ptr<CWidget> strip(CWidget::Create(pid::kTabs, nullptr, nullptr));
  ASSERT_NE(strip, nullptr);
  CKV4TabControl control;
  control.SetWidget(strip.get());
  CKV4TabControlData missing;
  missing.textListId = 150899u;
  EXPECT_EQ(control.Attach(&missing), 24u);
  // A failed Attach() leaves no half-built tabs behind.
  EXPECT_EQ(control.GetTabCount(), 0);
  CKV4TabControlData present;
  present.textListId = pid::kTabTexts;
  CKV4TabControl good;
  good.SetWidget(strip.get());
  EXPECT_EQ(good.Attach(&present), 0u);
  EXPECT_EQ(good.GetTabCount(), 2);
}

TEST_F(CanvasControlsPane, AGrainFromTheGrainPaneIsLoadedAndAFailureShows16) {
  CKV3CanvasPresetManager presets;
  GetUiDataManagers().SetCanvasPresets(&presets);
  ScopedTempFolder temp;
  const std::string png = temp.Path() + "/grain.png";
  // An uneven size, so that the width of 7 checked later can be told from the 16 pixel grain of
  // the fixture.
  CImage picture(7, 5);
  ASSERT_EQ(SaveImageToFile(gCFRef(paperpanes::PaperText(png)), &picture, gCString(u"PNG"),
                            DefaultImageSaveParams),
            0u);
  panetest::RecordingPane grainPane;
  // Registered with the host as the grain pane. This is what sets its answers apart from those of
  // the other recording pane further down.
  paperHost_.panes[pid::kGrainPane] = &grainPane;
  // Sends the chosen file the way the grain pane does: the sender in the first word, the address
  // of the file reference in the second. The reference is a local, so the receiver has to load the
  // file during the call.
  const auto fromGrainPane = [&](CKV3Pane& pane, const std::string& path) {
    const gCFRef file(paperpanes::PaperText(path));
    (void)pane.HandleMessage(pid::kMsgChosen,
                             reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&grainPane)),
                             reinterpret_cast<uint64_t>(&file), 1);
  };
  // Live: a file that is not there shows error 16.
  CKV4CanvasControls& live = Open();
  fromGrainPane(live, temp.Path() + "/missing.png");
  ASSERT_EQ(paperHost_.errors.size(), 1u);
  EXPECT_EQ(paperHost_.errors.back(), 16u);
  (void)live.Close(0, 0, 0);
  pane_.reset();
  // Local: the preset takes the grain; the painting is left alone.
  CKV3CanvasPreset dialogs;
  PaperSettings paper;
  CanvasImageRecord pattern;
  ASSERT_EQ(dialogs.SetData(&paper, &pattern), 0u);
  CKV4CanvasControls& local = Open(1, &dialogs);
  // The live part may already have counted changes, so the local part is measured from here.
  const int changes = paperEngine_.Changes();
  fromGrainPane(local, png);
  ASSERT_NE(local.GetLocalPreset()->GetPaperImage(), nullptr);
  EXPECT_EQ(local.GetLocalPreset()->GetPaperImage()->GetWidth(), 7);
  // Still the one error of the missing file: the good picture adds none.
  EXPECT_EQ(paperHost_.errors.size(), 1u);
  EXPECT_EQ(paperEngine_.Changes(), changes);
  // Another pane's answer is not a grain.
  panetest::RecordingPane other;
  const gCFRef file(paperpanes::PaperText(png));
  // The address of the loaded image is kept, because a second load of the same file would have the
  // same size and could not be noticed by that.
  CImage8* kept = local.GetLocalPreset()->GetPaperImage();
  (void)local.HandleMessage(pid::kMsgChosen, reinterpret_cast<uint64_t>(&other),
                            reinterpret_cast<uint64_t>(&file), 1);
  EXPECT_EQ(local.GetLocalPreset()->GetPaperImage(), kept);
  // The table holds the address of a local pane, so it is emptied before that pane goes out of
  // scope.
  paperHost_.panes.clear();
}

TEST_F(CanvasControlsPane, APresetChosenInTheMenuIsLoadedIntoTheLocalPresetAndThePatternCanGo) {
  ScopedTempFolder temp;
  const std::string file = temp.Path() + "/Toned.cpr";
  PaperSettings stored;
  stored.colour = 0xFF9A8060u;
  stored.opacity = 90;
  CanvasImageRecord storedPattern;
  storedPattern.opacity = 0.25f;
  // The preset file is made by the class's own writer; the lambda hands its status back to the
  // save.
  ASSERT_EQ(SaveFileAtomically(paperpanes::PaperText(file),
                               [&](gCStream& out) {
                                 return CKV3CanvasPreset::WriteFile(&out, &stored, &storedPattern);
                               }),
            0u);
  CKV3CanvasPreset dialogs;
  PaperSettings paper;
  CanvasImageRecord pattern;
  ASSERT_EQ(dialogs.SetData(&paper, &pattern), 0u);
  CKV4CanvasControls& pane = Open(1, &dialogs);
  const gCFRef chosen(paperpanes::PaperText(file));
  (void)pane.HandleMessage(pid::kMsgPresetChosen, 0, reinterpret_cast<uint64_t>(&chosen), 1);
  EXPECT_EQ(pane.GetLocalPreset()->GetPaper()->colour, 0xFF9A8060u);
  // The opacity byte 90 from the file has reached the slider, at 90 / 255, so the controls were
  // read again after the load.
  EXPECT_NEAR(Slider(pid::kOpacity)->GetPosition(), 90.0f / 255.0f, 1e-6f);
  EXPECT_EQ(Caption(), u"Toned");
  EXPECT_NEAR(pane.GetLocalPreset()->GetCanvasValues()->opacity, 0.25f, 1e-6f);
  // The pattern picker's "none": the local preset lets its pattern image go, and it stays gone.
  const std::string png = temp.Path() + "/dots.png";
  CImage dots(6, 6);
  ASSERT_EQ(SaveImageToFile(gCFRef(paperpanes::PaperText(png)), &dots, gCString(u"PNG"),
                            DefaultImageSaveParams),
            0u);
  const gCFPath dotsFile(paperpanes::PaperText(png));
  // The preset needs a pattern image first, otherwise the "none" below would have nothing to
  // remove.
  ASSERT_EQ(pane.GetLocalPreset()->LoadCanvasImageFile(&dotsFile), 0u);
  ASSERT_NE(pane.GetLocalPreset()->GetCanvasImage(), nullptr);
  (void)pane.HandleMessage(pid::kMsgPickerNone, 0, pid::kPattern, 1);
  EXPECT_EQ(pane.GetLocalPreset()->GetCanvasImage(), nullptr);
  // Showing the values again must not bring the dropped image back from somewhere else, such as
  // the painting's own pattern.
  pane.ShowPaperValues(0, 0);
  EXPECT_EQ(pane.GetLocalPreset()->GetCanvasValues()->image, nullptr);
  EXPECT_EQ(pane.GetLocalPreset()->GetPaper()->colour, 0xFF9A8060u) << "the paper stays";
  EXPECT_EQ(paperEngine_.Changes(), 0);
  // A preset file that does not read keeps the local preset and says so.
  const gCFRef missing(paperpanes::PaperText(temp.Path() + "/gone.cpr"));
  (void)pane.HandleMessage(pid::kMsgPresetChosen, 0, reinterpret_cast<uint64_t>(&missing), 1);
  EXPECT_EQ(pane.GetLocalPreset()->GetPaper()->colour, 0xFF9A8060u);
  EXPECT_EQ(paperHost_.errors.size(), 1u);
}

TEST_F(CanvasControlsPane, TheNewPaintingDialogEditsItsPresetInTheLocalControls) {
  // The dialog gets its canvas controls through the registered makers, so these must be in place
  // before OpenCanvasControls().
  ASSERT_EQ(RegisterPaperPaneMakers(), 0u);
  auto dialog = std::make_unique<CKV3NewFile>();
  dialog->destroyWhenClosed = 0;
  ASSERT_EQ(dialog->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(dialog->Open(0, 1, 0, &owner_), 0u);
  ASSERT_NE(dialog->GetPreset(), nullptr);
  // Taken from the dialog's own preset, to show that the edit stays out of it until OK.
  const uint32_t before = dialog->GetPreset()->GetPaper()->opacity;
  dialog->OpenCanvasControls();
  auto* controls = dynamic_cast<CKV4CanvasControls*>(dialog->GetCanvasControls());
  ASSERT_NE(controls, nullptr) << "the installed host makes the canvas controls";
  EXPECT_EQ(controls->modal, 1u);
  EXPECT_EQ(controls->open, 1u);
  ASSERT_TRUE(controls->IsLocal());
  const int changes = paperEngine_.Changes();
  // The release changes the pane's copy only. The dialog's preset gets the 0 after Dismiss() has
  // handed the copy over.
  Tell(*controls, controls->FindControl(pid::kOpacity), 0.0f, true);
  EXPECT_EQ(dialog->GetPreset()->GetPaper()->opacity, before) << "Cancel would keep it";
  EXPECT_EQ(controls->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(controls->open, 0u);
  EXPECT_EQ(dialog->GetPreset()->GetPaper()->opacity, 0u) << "OK handed the preset back";
  EXPECT_EQ(paperEngine_.Changes(), changes) << "the painting is left alone";
  (void)dialog->Close(0, 0, 0);
  // The dialog goes before the makers are taken out. These are global, and left registered they
  // would be met by the tests that follow.
  dialog.reset();
  (void)RegisterPaneMaker(static_cast<PaneId>(pid::kCanvasPane), nullptr);
  (void)RegisterPaneMaker(static_cast<PaneId>(pid::kLayerPane), nullptr);
  UnregisterPaperPaneMakers();
}

}  // namespace
}  // namespace canvascontrolstest
