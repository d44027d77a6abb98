// The new painting dialog over a recording engine: the picture as the XY measure's size source,
// choosing, cancelling, failing and removing a picture, what OK sends and in which order, a
// failing engine that keeps the dialog, Cancel's unsaved-changes answer, the preset sources
// and the preview canvas.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "PaneTestSupport.h"
#include "SizeDialogSupport.h"
#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/gCFPath.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CImWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/panes/CKV3NewFile.h"
#include "ui/panes/CanvasControlsHost.h"

namespace sizedialogtest {
namespace {

using namespace newfile_ids;

// One entry per line: the id, a name and the text. The tests compare some of these texts with
// reported errors, menu labels and the painting's name, so a change here must be made there too.
const char* const kNewStrings =
    "3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n130050 \"m\" \"v\"\n"
    "2000 \"t\" \"New Painting\"\n3000000530 \"n\" \"Untitled\"\n"
    "3000000238 \"u\" \"Unreadable\"\n3000000247 \"f\" \"Not made\"\n"
    "3000000409 \"p\" \"Choose\"\n3000000410 \"r\" \"Remove\"\n";

// Widens byte by byte, so it suits ASCII text only; a path with other characters would not come
// out as the same name.
gCString NewPaintingText(const std::string& s) {
  return gCString(std::u16string(s.begin(), s.end()).c_str());
}

// The picture dialog answered by the test: each answer a status and a path.
class ScriptedNewFile : public CKV3NewFile {
 public:
  // Used from the front, one for each time the dialog is asked. An empty queue answers 2, which
  // the pane takes as cancelled, so a test gets a cancel by adding nothing.
  std::deque<std::pair<gCStatus, std::string>> answers;
  int asked = 0;

 protected:
  gCStatus ChoosePictureFile(gCFRef* out) override {
    // Counted before the queue is looked at, so cancelled dialogs count too.
    ++asked;
    if (answers.empty()) return 2;
    const auto [status, path] = answers.front();
    answers.pop_front();
    // The path is handed over only with status 0; otherwise the caller's reference stays
    // untouched.
    if (status == 0) *out = gCFRef(NewPaintingText(path));
    return status;
  }
};

// The UI target: the new painting notice goes into the engine's log, to show the order.
class OrderedUi : public gCCmdTarget {
 public:
  // Notices of panes opening and closing are left out, here and in the engine's handler, so that
  // the order checks list only the messages that matter to them.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    if (log != nullptr && id != kMsgPaneOpenClose) log->push_back(id);
    return 0;
  }
  std::vector<uint32_t>* log = nullptr;
};

class NewPaintings : public SizeDialogWorld {
 protected:
  // The brush tools and the renderer have to be in place before a dialog opens, since opening one
  // draws the preview's sample stroke. The UI target and the engine's handler write to the same
  // list, which is what makes their order comparable.
  void SetUp() override {
    SizeDialogWorld::SetUp();
    Strings(kNewStrings);
    RegisterBrushTools();
    // The engine's renderer, as the engine installs it: the preview's stroke shows through it.
    ASSERT_EQ(renderer_.SetUp(), 0u);
    SetCanvasRenderer(&renderer_);
    ui.log = &order;
    SetUICommandTarget(&ui);
    // Values to recognise again: the finished painting's information is expected to carry 150 and
    // 2.
    painting_.info.resolution = 150.0f;
    painting_.info.units = 2;
    // Plays the engine for messages the base world passes on. Queries are answered through the
    // pointer in b, and the new painting request returns newPaintingAnswer as its status. Each
    // request is recorded even when the answer is a failure.
    painting_.onOther = [this](uint32_t id, uint64_t b) -> int64_t {
      if (id != kMsgPaneOpenClose) order.push_back(id);
      if (id == kMsgUnsavedChanges && b != 0) *reinterpret_cast<uint32_t*>(b) = modified;
      if (id == newfile_ids::kMsgNewPainting && b != 0) {
        made.push_back(*reinterpret_cast<CProjectInfo*>(b));
        const PaperSettings* paper = made.back().paper;
        // The colour is read while the message is being handled. The stored information keeps just
        // a pointer to the paper, which may be gone once the dialog has cleaned up.
        paperColours.push_back(paper != nullptr ? paper->colour : 0u);
        return newPaintingAnswer;
      }
      if (id == kMsgPaperSettings && b != 0)
        reinterpret_cast<PaperSettings*>(b)->colour = 0xFFEEDDCCu;
      if (id == kMsgCanvasValues && b != 0)
        reinterpret_cast<CanvasImageRecord*>(b)->opacity = 0.25f;
      return 0;
    };
  }
  void TearDown() override {
    SetUICommandTarget(nullptr);
    SizeDialogWorld::TearDown();
    // The renderer is taken away after the base class has finished, so it is still installed while
    // the world comes down.
    SetCanvasRenderer(nullptr);
  }
  // Returns null when the pane could not be made, so callers check the pointer before using it.
  std::unique_ptr<ScriptedNewFile> Open() {
    auto pane = Make<ScriptedNewFile>();
    if (!pane) return nullptr;
    EXPECT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
    return pane;
  }
  // Writes a real PNG of the given size and returns its path. Only the size matters to the tests;
  // the pixels are not set. EXPECT is used because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  std::string Picture(const std::string& name, int32_t w, int32_t h) {
    const std::string path = temp_.Path() + "/" + name;
    CImage image(w, h);
    EXPECT_EQ(SaveImageToFile(gCFRef(NewPaintingText(path)), &image, NewPaintingText("PNG"),
                              DefaultImageSaveParams),
              0u);
    return path;
  }
  static IPoint OwnerSize(CKV3NewFile& pane) {
    // Asks the pane as its XY measure would. The -7s are no valid answer, so one left in the
    // result shows that the pane did not write that value.
    int32_t pair[2] = {-7, -7};
    EXPECT_EQ(
        pane.HandleMessage(CKV4XYMeasure::kOwnerImageSize, 0, reinterpret_cast<uint64_t>(pair), 1),
        1);
    return {pair[0], pair[1]};
  }
  static uint32_t OwnerHas(CKV3NewFile& pane) {
    // Starts at 9 for the same reason: only a written 0 or 1 can match what the tests expect.
    uint32_t has = 9;
    EXPECT_EQ(
        pane.HandleMessage(CKV4XYMeasure::kOwnerHasImage, 0, reinterpret_cast<uint64_t>(&has), 1),
        1);
    return has;
  }
  static CKV4XYMeasure* Size(CKV3NewFile& pane) {
    return CKV2ResizePane::FindSizeControl(pane.Controls());
  }
  static CKV2Control* ImageButton(CKV3NewFile& pane) {
    return Size(pane)->FindField(CKV4XYMeasure::kImageButton);
  }
  // A null reference gives an empty text, so a missing picture fails a comparison instead of
  // crashing the test.
  static std::u16string PathOf(const gCFRef* ref) {
    gCString text;
    if (ref != nullptr) ref->GetFullPath(&text);
    return text.Text();
  }

  OrderedUi ui;
  std::vector<uint32_t> order;
  std::vector<CProjectInfo> made;
  std::vector<uint32_t> paperColours;
  // What the engine says when asked about unsaved changes.
  uint32_t modified = 0;
  // The status of the next new painting request: 0 succeeds, anything else fails.
  gCStatus newPaintingAnswer = 0;
  ScopedTempFolder temp_;
  CKV3Renderer renderer_;
};

TEST_F(NewPaintings, WithoutAPictureTheSizeSourceIsEmpty) {
  auto pane = Open();
  ASSERT_TRUE(pane);
  EXPECT_EQ(OwnerHas(*pane), 0u);
  EXPECT_EQ(OwnerSize(*pane).x, 0);
  EXPECT_EQ(OwnerSize(*pane).y, 0);
  ASSERT_NE(ImageButton(*pane), nullptr);
  EXPECT_EQ(ImageButton(*pane)->IsEnabled(), 0u);
  // The pane's own size is -1 without a picture, while the size it gives the XY measure is 0 by 0.
  EXPECT_EQ(pane->GetPictureSize().x, -1);
  EXPECT_EQ(pane->GetRootWidget()->FindChildById(kNoPicture)->IsVisible(), 1u);
  // The size starts at the painting's.
  EXPECT_EQ(Size(*pane)->GetPixelSize().x, 300);
  EXPECT_EQ(Size(*pane)->GetPixelSize().y, 200);
}

TEST_F(NewPaintings, APictureGivesItsSizeAndCancellingKeepsIt) {
  const std::string first = Picture("first.png", 640, 480);
  auto pane = Open();
  ASSERT_TRUE(pane);
  pane->answers.push_back({0, first});
  pane->ChoosePicture();
  EXPECT_EQ(PathOf(pane->GetPicture()), std::u16string(NewPaintingText(first).Text()));
  EXPECT_EQ(pane->GetPictureSize().x, 640);
  EXPECT_EQ(OwnerHas(*pane), 1u);
  EXPECT_EQ(OwnerSize(*pane).x, 640);
  EXPECT_EQ(OwnerSize(*pane).y, 480);
  EXPECT_EQ(ImageButton(*pane)->IsEnabled(), 1u);
  EXPECT_EQ(pane->GetRootWidget()->FindChildById(kNoPicture)->IsVisible(), 0u);

  // The XY measure's button takes the picture's size.
  EXPECT_EQ(Click(*pane, ImageButton(*pane)), 1);
  (void)Size(*pane)->OnButtonClicked(ImageButton(*pane));
  EXPECT_EQ(Size(*pane)->GetPixelSize().x, 640);
  EXPECT_EQ(Size(*pane)->GetPixelSize().y, 480);

  // A cancelled dialog keeps the earlier picture.
  pane->ChoosePicture();
  // The queue was empty at the second call, so the dialog was asked and answered 2. The picture
  // stays and, as the last line checks, a cancel is not reported as an error.
  EXPECT_EQ(pane->asked, 2);
  EXPECT_EQ(PathOf(pane->GetPicture()), std::u16string(NewPaintingText(first).Text()));
  EXPECT_EQ(pane->GetPictureSize().y, 480);
  EXPECT_TRUE(sizeHost_.errors.empty());
}

TEST_F(NewPaintings, AnUnreadablePictureIsReportedAndLeavesNone) {
  const std::string good = Picture("good.png", 64, 32);
  const std::string bad = temp_.Path() + "/bad.png";
  // Plain text behind a .png name: the file exists and can be opened, so it is the decoding that
  // fails.
  std::ofstream(bad) << "this is no picture";
  struct Case {
    gCStatus status;
    std::string path;
  };
  // Two different failures: a chosen file that cannot be read, and a dialog that itself ends with
  // status 16 and no path.
  const Case cases[] = {{0, bad}, {16, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    sizeHost_.errors.clear();
    auto pane = Open();
    ASSERT_TRUE(pane);
    // Each round chooses a good picture first, so that the checks can tell keeping it from losing
    // it.
    pane->answers.push_back({0, good});
    pane->answers.push_back({c.status, c.path});
    pane->ChoosePicture();
    ASSERT_NE(pane->GetPicture(), nullptr);
    pane->ChoosePicture();
    ASSERT_EQ(sizeHost_.errors.size(), 1u);
    EXPECT_NE(sizeHost_.errors[0].first, 0u);
    // The dialog's own status is passed on unchanged. For the unreadable file the test asks only
    // for some non-zero status.
    if (c.status != 0) {
      EXPECT_EQ(sizeHost_.errors[0].first, c.status);
    }
    EXPECT_EQ(sizeHost_.errors[0].second, u"Unreadable");
    if (c.status == 0) {
      // The earlier good picture goes as well: once a new file has been chosen, the pane does not
      // fall back to the old one.
      EXPECT_EQ(pane->GetPicture(), nullptr) << "a picture that fails to load leaves none";
      EXPECT_EQ(pane->GetPictureSize().x, -1);
      EXPECT_EQ(OwnerHas(*pane), 0u);
      EXPECT_EQ(ImageButton(*pane)->IsEnabled(), 0u);
    } else {
      EXPECT_NE(pane->GetPicture(), nullptr) << "a dialog that failed chose nothing";
    }
  }
}

TEST_F(NewPaintings, RemovingThePicture) {
  const std::string picture = Picture("p.png", 20, 10);
  auto pane = Open();
  ASSERT_TRUE(pane);
  // With none chosen nothing changes.
  EXPECT_EQ(pane->OnMenuCommand(kPictureMenu, kRemovePicture), 2);
  // Removing with no picture is still a handled command, answered 2, but it changes nothing and
  // reports no error.
  EXPECT_EQ(pane->GetPicture(), nullptr);
  EXPECT_EQ(pane->GetPictureSize().x, -1);
  EXPECT_EQ(ImageButton(*pane)->IsEnabled(), 0u);
  EXPECT_TRUE(sizeHost_.errors.empty());
  // The menu's other entry chooses; removing then clears.
  pane->answers.push_back({0, picture});
  EXPECT_EQ(pane->OnMenuCommand(kPictureMenu, kChoosePicture), 2);
  ASSERT_NE(pane->GetPicture(), nullptr);
  EXPECT_EQ(pane->OnMenuCommand(kPictureMenu, kRemovePicture), 2);
  EXPECT_EQ(pane->GetPicture(), nullptr);
  EXPECT_EQ(pane->GetRootWidget()->FindChildById(kNoPicture)->IsVisible(), 1u);
  // A command from a menu that is not the dialog's is answered 0 even when its entry id is a known
  // one.
  EXPECT_EQ(pane->OnMenuCommand(4444, kRemovePicture), 0);
}

TEST_F(NewPaintings, ThePictureMenuGreysRemoveWithoutAPicture) {
  CKV3MenuManager menus;
  GetUiDataManagers().SetMenus(&menus);
  const std::string picture = Picture("p.png", 20, 10);
  auto pane = Open();
  ASSERT_TRUE(pane);
  // Both rounds use the same pane, so the entry's state must be worked out afresh each time the
  // menu opens.
  for (const bool withPicture : {false, true}) {
    SCOPED_TRACE(withPicture);
    if (withPicture) {
      pane->answers.push_back({0, picture});
      pane->ChoosePicture();
    }
    EXPECT_EQ(Click(*pane, dialogtest::DialogWorld::Find(pane->Controls(), kPictureMenuButton)), 1);
    const plat::PopupMenu* shown = menus.CurrentMenu();
    ASSERT_NE(shown, nullptr);
    // Without this flag the test would pass even if the menu had no such entry.
    bool found = false;
    for (const plat::PopupMenuItem& item : shown->items) {
      if (item.label != "Remove") continue;
      found = true;
      EXPECT_EQ(item.enabled, withPicture);
    }
    EXPECT_TRUE(found);
  }
  // The pane goes before the menu manager is unregistered, and both happen before the local
  // manager itself is destroyed.
  pane.reset();
  GetUiDataManagers().SetMenus(nullptr);
}

TEST_F(NewPaintings, OkTellsTheInterfaceThenAsksTheEngineForThePainting) {
  const std::string picture = Picture("trace.png", 40, 30);
  auto pane = Open();
  ASSERT_TRUE(pane);
  pane->answers.push_back({0, picture});
  pane->ChoosePicture();
  // Differs from the picture's 40 by 30, so the check below shows that the entered size is used
  // and the picture serves for tracing only.
  int32_t pair[2] = {420, 310};
  ASSERT_EQ(Size(*pane)->UpdateValues(1, pair, 0), 0u);
  // Forgets the messages sent while opening, so that the list holds only what OK sends.
  order.clear();
  ASSERT_EQ(pane->Close(0, 1, resize_ids::kOk), 0u);
  EXPECT_EQ(pane->open, 0u);
  EXPECT_EQ(order, (std::vector<uint32_t>{kMsgNewPaintingComing, newfile_ids::kMsgNewPainting}));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].width, 420u);
  EXPECT_EQ(made[0].height, 310u);
  // The name is the text registered under 3000000530.
  EXPECT_EQ(made[0].name, gCString(u"Untitled"));
  EXPECT_EQ(made[0].tracingPath, NewPaintingText(picture));
  EXPECT_EQ(made[0].resolution, 150.0f);
  EXPECT_EQ(made[0].units, 2u);
  EXPECT_EQ(paperColours[0], 0xFFEEDDCCu) << "the paper the engine gave the preset";
  EXPECT_EQ(pane->GetPicture(), nullptr) << "cleaned up";
  EXPECT_EQ(pane->GetPreviewCanvas(), nullptr);
  // Screen updates must not stay suspended after OK. Without a main window there is nothing to
  // check and the line passes.
  EXPECT_FALSE(GetMainWindow() != nullptr &&
               dynamic_cast<CBackdrop*>(GetMainWindow()->GetRootWidget())->IsUpdateSuspended());
}

TEST_F(NewPaintings, AFailingEngineKeepsTheDialogWithItsPreviewAndPicture) {
  const std::string picture = Picture("trace.png", 40, 30);
  // Any non-zero status would do; 5 is distinct from the 2 that Close returns, so the two can be
  // told apart below.
  newPaintingAnswer = 5;
  auto pane = Open();
  ASSERT_TRUE(pane);
  pane->answers.push_back({0, picture});
  pane->ChoosePicture();
  // Close answers 2 to say that the pane stayed open, while the engine's own 5 goes into the
  // reported error.
  EXPECT_EQ(pane->Close(0, 1, resize_ids::kOk), 2u);
  EXPECT_EQ(pane->open, 1u);
  ASSERT_EQ(sizeHost_.errors.size(), 1u);
  EXPECT_EQ(sizeHost_.errors[0].first, 5u);
  EXPECT_EQ(sizeHost_.errors[0].second, u"Not made");
  EXPECT_NE(pane->GetPicture(), nullptr);
  EXPECT_NE(pane->GetPreviewCanvas(), nullptr);
  auto* root = dynamic_cast<CBackdrop*>(GetMainWindow()->GetRootWidget());
  // A suspension left behind here would keep the main window from drawing while the dialog is
  // still on screen.
  EXPECT_EQ(root->IsUpdateSuspended(), 0u) << "the suspension is lowered again";
  // A second try that works closes it.
  newPaintingAnswer = 0;
  EXPECT_EQ(pane->Close(0, 1, resize_ids::kOk), 0u);
  EXPECT_EQ(pane->open, 0u);
  // The refused request was recorded too, so there are two.
  EXPECT_EQ(made.size(), 2u);
}

TEST_F(NewPaintings, CancelPutsBackTheUnsavedChangesAnswer) {
  for (const uint32_t answer : {0u, 1u}) {
    SCOPED_TRACE(answer);
    // Set before opening, because that is when the dialog asks and remembers the answer.
    modified = answer;
    auto pane = Open();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->GetUnsavedAnswer(), answer);
    modified = 7;  // what the preview may have done meanwhile
    order.clear();
    Key(27);
    EXPECT_EQ(pane->open, 0u);
    // Cancel sends this one message and nothing about a new painting.
    EXPECT_EQ(order, std::vector<uint32_t>{kMsgUnsavedChanges});
    EXPECT_TRUE(made.empty());
  }
}

TEST_F(NewPaintings, ThePresetComesFromTheManagerOrTheEngine) {
  auto pane = Open();
  ASSERT_TRUE(pane);
  ASSERT_NE(pane->GetPreset(), nullptr);
  ASSERT_NE(pane->GetPreset()->GetPaper(), nullptr);
  // No preset was given to the dialog, so its values come from the engine's handler: this colour,
  // and an opacity of 0.25 for the canvas.
  EXPECT_EQ(pane->GetPreset()->GetPaper()->colour, 0xFFEEDDCCu);
  EXPECT_EQ(pane->GetPreset()->GetPaper()->opacity, 255u);
  ASSERT_NE(pane->GetPreset()->GetCanvasValues(), nullptr);
  EXPECT_EQ(pane->GetPreset()->GetCanvasValues()->opacity, 0.25f);
  // An edited preset from a pane other than the dialog's own is not taken.
  CKV3CanvasPreset other;
  PaperSettings paper;
  paper.colour = 0xFF102030u;
  CanvasImageRecord canvas;
  ASSERT_EQ(other.SetData(&paper, &canvas), 0u);
  // The second argument names the sending pane. 1234 is not the dialog's canvas controls pane, so
  // the message is answered 0 and the preset keeps its colour.
  EXPECT_EQ(pane->HandleMessage(kMsgPresetEdited, 1234, reinterpret_cast<uint64_t>(&other), 1), 0);
  EXPECT_EQ(pane->GetPreset()->GetPaper()->colour, 0xFFEEDDCCu);
  // The direct call has no sender to check, so the same preset is taken.
  EXPECT_EQ(pane->OnCanvasPresetEdited(&other), 0u);
  EXPECT_EQ(pane->GetPreset()->GetPaper()->colour, 0xFF102030u);
}

TEST_F(NewPaintings, ThePreviewIsASmallCanvasOfItsOwn) {
  auto pane = Open();
  ASSERT_TRUE(pane);
  CProxyCanvas* canvas = pane->GetPreviewCanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetCanvasKind(), kCanvasControlPreview);
  CWidget* preview = pane->GetRootWidget()->FindChildById(kPreview);
  // The canvas is made to the preview widget's size, not to that of the painting to come.
  EXPECT_EQ(canvas->GetWidth(), preview->GetWidth());
  EXPECT_EQ(canvas->GetHeight(), preview->GetHeight());
  // The sample stroke put paint into the widget's image.
  CImage* image = dynamic_cast<CImWidget*>(preview)->GetImage();
  ASSERT_NE(image, nullptr);
  int coloured = 0;
  const auto* p = reinterpret_cast<const uint32_t*>(image->GetPixels());
  // GetStride counts bytes; at four bytes a pixel this gives the row length in pixels.
  const int64_t stride = image->GetStride() / 4;
  for (int32_t y = 0; y < image->GetHeight(); ++y)
    for (int32_t x = 0; x < image->GetWidth(); ++x) {
      // Tests the green byte alone. The paper is 0xFFEEDDCC, whose green is 0xDD or 221, so bare
      // paper does not count and only clearly darker paint falls below 150.
      const uint32_t c = p[y * stride + x];
      // Well below the pale paper: the stroke's paint (its colour is the engine's to give).
      coloured += ((c >> 8) & 0xFF) < 150 ? 1 : 0;
    }
  EXPECT_GT(coloured, 50) << "the stroke shows";
}

class FakeControlsHost : public CanvasControlsHost {
 public:
  // Each call makes a new pane on the heap, and the dialog is then responsible for deleting it.
  // The counter shows whether the dialog reuses the pane it already has.
  CKV3Pane* MakeCanvasControls() override {
    ++made;
    if (refuse) return nullptr;
    auto* pane = new panetest::RecordingPane();
    pane->paneId = 5000;
    last = pane;
    return pane;
  }
  // Only records the pair. The pointers are compared and not followed, since the dialog may delete
  // the pane while they are still listed.
  void SetEditedPreset(CKV3Pane* pane, CKV3CanvasPreset* preset) override {
    handed.push_back({pane, preset});
  }
  int made = 0;
  bool refuse = false;
  CKV3Pane* last = nullptr;
  std::vector<std::pair<CKV3Pane*, CKV3CanvasPreset*>> handed;
};

TEST_F(NewPaintings, TheCanvasControlsAreMadeOnceAndGoAtCleanUp) {
  FakeControlsHost controls;
  SetCanvasControlsHost(&controls);
  auto pane = Open();
  ASSERT_TRUE(pane);
  EXPECT_EQ(Click(*pane, dialogtest::DialogWorld::Find(pane->Controls(), kPreview)), 1);
  ASSERT_NE(pane->GetCanvasControls(), nullptr);
  EXPECT_EQ(pane->GetCanvasControls()->open, 1u);
  EXPECT_EQ(pane->GetCanvasControls()->modal, 1u);
  // The pane must survive its own closing, because the dialog keeps it and opens it again.
  EXPECT_EQ(pane->GetCanvasControls()->destroyWhenClosed, 0u);
  ASSERT_EQ(controls.handed.size(), 1u);
  EXPECT_EQ(controls.handed[0].second, pane->GetPreset());
  // The menu's entry opens the same pane again.
  ASSERT_EQ(pane->GetCanvasControls()->Close(0, 1, 0), 0u);
  EXPECT_EQ(pane->OnMenuCommand(kPresetMenu, kCanvasControlsPane), 2);
  // One pane made but the preset handed over twice: each opening gives the controls the dialog's
  // current preset, so they do not start from an old one.
  EXPECT_EQ(controls.made, 1);
  EXPECT_EQ(controls.handed.size(), 2u);
  // Its edits come back to the dialog.
  CKV3CanvasPreset edited;
  PaperSettings paper;
  paper.colour = 0xFF445566u;
  CanvasImageRecord canvas;
  ASSERT_EQ(edited.SetData(&paper, &canvas), 0u);
  // The sender is now the dialog's own controls pane, so the message is taken and answered 1.
  EXPECT_EQ(
      pane->HandleMessage(kMsgPresetEdited, reinterpret_cast<uint64_t>(pane->GetCanvasControls()),
                          reinterpret_cast<uint64_t>(&edited), 1),
      1);
  EXPECT_EQ(pane->GetPreset()->GetPaper()->colour, 0xFF445566u);
  // The controls are modal and are closed first, so that the Escape below goes to the dialog.
  ASSERT_EQ(pane->GetCanvasControls()->Close(0, 1, 0), 0u);
  Key(27);
  EXPECT_EQ(pane->GetCanvasControls(), nullptr) << "deleted at clean-up";
  // Unregistered while the local host still exists; the rest of the test needs it gone.
  SetCanvasControlsHost(nullptr);
  // Without a host nothing opens.
  auto again = Open();
  ASSERT_TRUE(again);
  // The click still counts as handled; there is just no pane to show for it.
  EXPECT_EQ(Click(*again, dialogtest::DialogWorld::Find(again->Controls(), kPreview)), 1);
  EXPECT_EQ(again->GetCanvasControls(), nullptr);
}

TEST_F(NewPaintings, BuildingNeedsThePaintingsInformation) {
  painting_.hasInfo = false;
  auto pane = std::make_unique<CKV3NewFile>();
  // Without the painting's information Create fails with 24. The pane is made directly here
  // because that failure is what the test expects.
  EXPECT_EQ(pane->Create(&owner_, root_, 0), 24u);
  painting_.hasInfo = true;
  // Without the preview or the picture the dialog still makes paintings.
  dialogtest::Trimmed<CKV3NewFile> trimmed;
  // Leaves these widgets out of the tree, so the dialog has to cope with not finding them.
  trimmed.missing = {kPreview, kPicture, kNoPicture};
  ASSERT_EQ(trimmed.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(trimmed.Open(0, 1, 0, &owner_), 0u);
  EXPECT_EQ(trimmed.GetPreviewCanvas(), nullptr);
  EXPECT_EQ(trimmed.Close(0, 1, resize_ids::kOk), 0u);
  // One request only: the failed Create above sent none.
  EXPECT_EQ(made.size(), 1u);
}

}  // namespace
}  // namespace sizedialogtest

namespace sizedialogtest {
namespace {

// Presses through the window's event path, as the pointer gives them: the surface group passes
// them down to the picture and its menu button, the bottom row to OK (rows that took no press
// kept real clicks from every one of them).
TEST_F(NewPaintings, RealPressesReachThePictureItsMenuAndOk) {
  CKV3MenuManager menus;
  GetUiDataManagers().SetMenus(&menus);
  const std::string picture = Picture("pressed.png", 120, 90);
  auto pane = Open();
  ASSERT_TRUE(pane);
  CWidget* root = pane->GetRootWidget();
  // Queued before the press, because the press itself asks for the picture.
  pane->answers.push_back({0, picture});
  PressWidget(*pane, root->FindChildById(kPicture));
  EXPECT_EQ(pane->asked, 1);
  EXPECT_EQ(PathOf(pane->GetPicture()), std::u16string(NewPaintingText(picture).Text()));
  PressWidget(*pane, root->FindChildById(kPictureMenuButton));
  EXPECT_NE(menus.CurrentMenu(), nullptr) << "the picture menu opened";
  // The XY measure's picture button, inside the size host, takes the picture's size.
  PressWidget(*pane, ImageButton(*pane)->GetWidget());
  EXPECT_EQ(Size(*pane)->GetPixelSize().x, 120);
  order.clear();
  PressWidget(*pane, root->FindChildById(resize_ids::kOk));
  EXPECT_EQ(pane->open, 0u);
  ASSERT_EQ(made.size(), 1u);
  // The size taken by the pressed button reaches the engine: 120 by 90, with nothing set by a
  // direct call.
  EXPECT_EQ(made[0].width, 120u);
  EXPECT_EQ(made[0].height, 90u);
  // The order matters as in the menu test: first the pane, then the manager it uses.
  pane.reset();
  GetUiDataManagers().SetMenus(nullptr);
}

TEST_F(NewPaintings, ARealPressOnCancelMakesNothing) {
  auto pane = Open();
  ASSERT_TRUE(pane);
  // The press goes through the window's events, where the earlier cancel test used the Escape key.
  PressWidget(*pane, pane->GetRootWidget()->FindChildById(resize_ids::kCancel));
  EXPECT_EQ(pane->open, 0u);
  EXPECT_TRUE(made.empty());
}

}  // namespace
}  // namespace sizedialogtest
