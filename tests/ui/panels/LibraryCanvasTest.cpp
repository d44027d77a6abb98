// The canvas preset library over presets our own writer made: each cell's paper rendered by the
// pane's own small canvas, a docked click joins the recent list, and the chooser hands the file
// to the strip that opened it.
#include <filesystem>

#include "LibraryPaneWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "tools/respack/StringSource.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/LibraryCanvasPane.h"

namespace librarypanetest {
namespace {

namespace rp = resource_pane_ids;
namespace li = library_ids;
namespace fs = std::filesystem;

uint32_t LibraryPresetTest(gCStream* file, CKV3ResourceCategory*) {
  return CKV3CanvasPreset::IsPresetFile(file);
}

void LibraryPresetFile(const std::string& path, uint32_t colour, float depth) {
  fs::create_directories(fs::path(path).parent_path());
  PaperSettings paper;
  paper.colour = colour;
  paper.depth = depth;
  CanvasImageRecord canvas;
  gCString target;
  ASSERT_EQ(target.AssignUtf8(path.c_str()), kStatusOk);
  ASSERT_EQ(SaveFileAtomically(
                target,
                [&](gCStream& out) { return CKV3CanvasPreset::WriteFile(&out, &paper, &canvas); }),
            kStatusOk);
}

class CanvasLibraryWorld : public LibraryWorld {
 public:
  void SetUp() override {
    LibraryWorld::SetUp();
    RegisterBrushTools();  // the small canvas paints its stroke with the crayon
    // It renders through the engine's renderer: a real engine stands behind the pane.
    SetEngineHost(&quiet_);
    backbone_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(backbone_.get());
    ASSERT_EQ(backbone_->Initialise(), kStatusOk);
    (void)view_.SetSize(400, 300, 0);
    ASSERT_EQ(backbone_->GetCanvas()->AttachView(&view_), kStatusOk);
    // The preset writer and reader take their header from the program's own table.
    std::vector<StringEntry> entries;
    std::string error;
    ASSERT_TRUE(ParseStringSource(
        "preset texts", "282 \"CanvasPresetHeader\" \"Kolvane Canvas Preset\"\n", &entries, &error))
        << error;
    gCMemFile file;
    ASSERT_EQ(WriteStringEntries(entries, &file), 0u);
    ASSERT_EQ(file.Rewind(), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&file, 1), 0u);
  }
  void TearDown() override {
    pane_.reset();
    SetEngineCommandTarget(&engine_);
    backbone_.reset();
    SetEngineHost(nullptr);
    LibraryWorld::TearDown();
  }
  class Quiet final : public EngineHost {
   public:
    void ShowErrorMessage(gCStatus, const gCString&) override {}
  };
  Quiet quiet_;
  std::unique_ptr<CDWXBackbone> backbone_;
  CWidget view_;
  void PresetCollection() { UseCollection(LibraryPresetTest); }
};

TEST_F(CanvasLibraryWorld, EveryPresetShowsItsPaperAndTheChooserHandsTheFileOver) {
  LibraryPresetFile(user_ + "Papers/Cream.kcp", 0xFFF4E8C8u, 0.8f);
  LibraryPresetFile(user_ + "Papers/Slate.kcp", 0xFF707A84u, 0.3f);
  LibraryPresetFile(user_ + "Papers/Snow.kcp", 0xFFFFFFFFu, 0.5f);
  PresetCollection();
  host_.tint = 0xFF80B0E0u;
  auto* pane = Open<CKV3CanvasPane>(nullptr, 0);
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->GetPreviewCanvas(), nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 3);
  // The papers' own colours show at the left, away from the stroke: Cream, Slate, Snow.
  uint32_t left[3] = {};
  for (int32_t i = 0; i < 3; ++i) {
    auto* preview = dynamic_cast<CImWidget*>(
        pane->ItemControls()[i]->GetWidget()->FindChildById(li::kCanvasPreview));
    ASSERT_NE(preview, nullptr);
    CImage* image = preview->GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), li::kProxyWidth);
    left[i] =
        reinterpret_cast<const uint32_t*>(image->GetPixels())[40 * image->GetPixelsPerRow() + 4];
  }
  EXPECT_NE(left[0], left[1]);
  EXPECT_NE(left[1], left[2]);
  EXPECT_LT((left[1] >> 16) & 0xFFu, 0xC0u) << "slate is darker than snow";
  EXPECT_NE(pane->panelStateId, 0u) << "docked, it keeps its panel state";
  EXPECT_TRUE(Matches("library-canvas-presets.png"));
  // Docked, a click joins the recent list (the manager that applies it is not here).
  EXPECT_EQ(Click(*pane, pane->ItemControls()[2]), 2);
  EXPECT_EQ(Collection().GetRecentFiles().CountNow(), 1);
  EXPECT_NE(pane->open, 0u);

  // As a chooser: no panel state, and a double click hands the file over.
  auto* chooser = Open<CKV3CanvasPane>(nullptr, 1);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->panelStateId, 0u);
  EXPECT_EQ(Click(*chooser, chooser->ItemControls()[0]), 2);
  Advance(50);
  EXPECT_EQ(Click(*chooser, chooser->ItemControls()[0]), 2);
  ASSERT_EQ(owner_.Of(rp::kMsgChosen).size(), 1u);
  EXPECT_EQ(chooser->open, 0u);
}

TEST_F(CanvasLibraryWorld, ThePaperMenuAsksForTheGrainChooserAndTakesTheEnginesColour) {
  LibraryPresetFile(user_ + "Papers/Cream.kcp", 0xFFF4E8C8u, 0.8f);
  PresetCollection();
  auto* pane = Open<CKV3CanvasPane>(nullptr, 0);
  ASSERT_NE(pane, nullptr);
  host_.sent.clear();
  EXPECT_EQ(pane->HandleMessage(rp::kMsgMenuChoice, li::kPaperMenu, li::kGrainEntry, 1), 2);
  EXPECT_EQ(pane->HandleMessage(rp::kMsgMenuChoice, li::kPaperMenu, li::kColourEntry, 1), 2);
  EXPECT_EQ(host_.Ids(),
            (std::vector<uint32_t>{li::kCmdShowCanvasGrainPicker, li::kCmdSetCanvasColour}));
  // "Add Canvas Preset" of the library menu is the pane's; the others go on to the menu's owner.
  EXPECT_EQ(pane->OnPopupCommand(li::kCanvasMenu, li::kAddCanvasPresetEntry), 2);
  EXPECT_EQ(pane->OnPopupCommand(li::kCanvasMenu, 3001000086u), 0);
  // The import and paper buttons are off in the recent view.
  ASSERT_EQ(pane->SelectView(rp::kViewRecent, 0), kStatusOk);
  EXPECT_EQ(pane->FindControl(li::kCanvasImport)->IsEnabled(), 0u);
  EXPECT_EQ(pane->FindControl(li::kCanvasPaperButton)->IsEnabled(), 0u);
  EXPECT_NE(pane->FindControl(li::kCanvasMenuButton)->IsEnabled(), 0u);
}

// "Forget Copied Paper" (3000000388) of the paper menu takes the canvas preset manager's current
// preset off its paper image; the entry is greyed while there is none to take.
TEST_F(CanvasLibraryWorld, ThePaperMenuRemovesTheCurrentPresetsPaperImage) {
  LibraryPresetFile(user_ + "Papers/Cream.kcp", 0xFFF4E8C8u, 0.8f);
  PresetCollection();
  CKV3CanvasPresetManager presets;
  GetUiDataManagers().SetCanvasPresets(&presets);
  auto* pane = Open<CKV3CanvasPane>(nullptr, 0);
  ASSERT_NE(pane, nullptr);
  CKV2Control* button = pane->FindControl(li::kCanvasPaperButton);
  ASSERT_NE(button, nullptr);
  auto removeGreyed = [this]() {
    for (const auto& [label, greyed] : Shown())
      if (label == "Forget Copied Paper") return greyed ? 1 : 0;
    return -1;  // not in the menu
  };
  EXPECT_EQ(Click(*pane, button), 2);
  EXPECT_EQ(removeGreyed(), 1) << "no current preset";
  CImage8 grain;
  ASSERT_EQ(grain.Create(4, 4), kStatusOk);
  PaperSettings paper;
  paper.grainImage = &grain;
  CanvasImageRecord canvas;
  CKV3CanvasPreset current;
  ASSERT_EQ(current.SetData(&paper, &canvas), kStatusOk);
  ASSERT_EQ(presets.SetCurrentPreset(&current), kStatusOk);
  EXPECT_EQ(Click(*pane, button), 2);
  EXPECT_EQ(removeGreyed(), 0);
  EXPECT_EQ(pane->HandleMessage(rp::kMsgMenuChoice, li::kPaperMenu, li::kRemovePaperEntry, 1), 2);
  ASSERT_NE(presets.GetCurrentPreset(), nullptr) << "the preset itself stays";
  EXPECT_EQ(presets.GetCurrentPreset()->GetPaperImage(), nullptr);
  EXPECT_EQ(Click(*pane, button), 2);
  EXPECT_EQ(removeGreyed(), 1);
  pane_.reset();
  GetUiDataManagers().SetCanvasPresets(nullptr);
}

}  // namespace
}  // namespace librarypanetest
