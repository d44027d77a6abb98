// The three adjustment dialogs on a real painting: their opening checks, OK through the undo
// journal and the apply message, Cancel, the previews that never touch the layer, played-back
// lines, the selection and the mends of the commit path.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AdjustDialogSupport.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "framework/core/FractalNoise.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CShadWidget.h"
#include "platform/Clock.h"
#include "support/ScopedAllocFailure.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/panes/AdjustBlur.h"
#include "ui/panes/CBlurDlg.h"
#include "ui/panes/CContrastDlg.h"
#include "ui/panes/CSimpleNoiseDialog.h"

namespace adjdlg {
namespace {

// A journal that refuses every adjustment record, as a full disk does.
class RefusingJournal final : public CNoUndoJournal {
 public:
  // Fails each request and counts it, so a test can tell that a commit asked the journal exactly
  // once and did not try again after the refusal.
  gCStatus RecordLayerAdjustment(int32_t, CLayerBase*, uint32_t, const void*, uint32_t) override {
    ++asked;
    return kStatusNotWritten;
  }
  int asked = 0;
};

// Each dialog with one control moved away from its neutral value.
struct DialogCase {
  const char* name;
  uint32_t control;
  // A control position, not the setting behind it. Position 0.5 on the blur slider means a radius
  // of 50, while a colour slider at 0.5 stands for a setting of 0.
  float value;
};
// The order is tied to OpenIndex: row 0 is the blur dialog, row 1 the colour dialog, row 2 the
// noise dialog. Moving a row without moving the matching branch would send a control's change to a
// dialog that does not have that control.
const DialogCase kCases[] = {
    {"blur", kBlurRadiusSlider, 0.06f},
    {"colour", kColourContrastSlider, 0.85f},
    {"noise", kNoiseAmountSlider, 0.5f},
};

}  // namespace

// Adds one thing to the shared world: opening a dialog by number through the common base class, so
// that one loop body can drive all three kinds.
class AdjustDialogsFixture : public AdjustDialogWorld {
 public:
  // Any index other than 0 and 1 opens the noise dialog. The dialog object comes back even when
  // its opening was refused, so callers test the pointer first and then the open field. A caller
  // that does not want the opening's status leaves the last argument null.
  std::unique_ptr<CAdjustmentDlgBase> OpenIndex(int which, int32_t layer = 1,
                                                gCStatus* opened = nullptr) {
    switch (which) {
      case 0:
        return Opened<CBlurDlg>(layer, opened);
      case 1:
        return Opened<CContrastDlg>(layer, opened);
      default:
        return Opened<CSimpleNoiseDialog>(layer, opened);
    }
  }
};

// Each round goes through the whole life of a commit: preview, OK, undo, redo and undo again. The
// state is compared after every step, with the snapshots before and after as the two states the
// layer may be in.
TEST_F(AdjustDialogsFixture, OkAppliesThroughTheApplyMessageAndUndoRestores) {
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(kCases[which].name);
    const auto before = State();
    auto dialog = OpenIndex(which);
    ASSERT_TRUE(dialog);
    ASSERT_NE(dialog->open, 0u);
    Change(*dialog, kCases[which].control, kCases[which].value);
    EXPECT_EQ(State(), before) << "a preview never touches the layer";
    ASSERT_EQ(dialog->Close(0, 1, adjust_ids::kOk), kStatusOk);
    EXPECT_EQ(dialog->GetLastApplyStatus(), kStatusOk);
    const auto after = State();
    EXPECT_NE(after, before);
    // Counts what the engine heard for this dialog's kind. A commit that changed the layer
    // directly, without sending the message, would pass the state checks above and fail here.
    EXPECT_EQ(engine_.Count(ApplyMessageOfKind(dialog->GetKind())), 1);
    EXPECT_EQ(painting_->journal.CanUndo(), 1u);
    // Step(1) goes back one step and Step(0) goes forward again, as the two comparisons around
    // them show.
    painting_->journal.Step(1);
    EXPECT_EQ(State(), before) << "undo restores every cell";
    painting_->journal.Step(0);
    EXPECT_EQ(State(), after) << "redo replays the apply record";
    // Takes the redone step back as well, so the next dialog opens on the painted layer and finds
    // nothing to undo. The check for exactly one journal step depends on that.
    painting_->journal.Step(1);
    // Has to come before the end of the loop body, where the unique_ptr destroys the dialog.
    Forget(dialog.get());
    engine_.heard.clear();
  }
}

TEST_F(AdjustDialogsFixture, TheCommitEqualsTheApplyPathOnTheSameRecord) {
  // What the dialog's OK makes of the layer is the adjustment of its record, no more.
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(kCases[which].name);
    auto dialog = OpenIndex(which);
    ASSERT_TRUE(dialog);
    Change(*dialog, kCases[which].control, kCases[which].value);
    // Taken while the dialog is still open with the changed control, so it holds the same settings
    // that OK is about to commit.
    const AdjustmentRecord record = dialog->Record();
    ASSERT_EQ(dialog->Close(0, 1, adjust_ids::kOk), kStatusOk);
    const auto viaDialog = State();
    // The direct call below must start from the same cells that OK started from. Without this undo
    // the adjustment would be applied twice and the states could not be compared.
    painting_->journal.Step(1);
    ASSERT_EQ(target_->ApplyRecord(record), kStatusOk);
    EXPECT_EQ(State(), viaDialog);
    // Back to the painted layer for the next dialog.
    Forget(dialog.get());
    // Frees the old painting before the new one is built. Assigning the result of make_unique
    // alone would construct the second painting while the first still existed.
    painting_.reset();
    painting_ = std::make_unique<undotest::Painting>(kCanvasW, kCanvasH, "pp");
    // The global canvas pointer still refers to the painting destroyed above, so it has to be set
    // again before anything paints or renders.
    TheCanvas() = &painting_->canvas;
    PaintLayer();
    Render();
  }
}

TEST_F(AdjustDialogsFixture, CancelLeavesTheLayerAndTheDisplayByteForByte) {
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(kCases[which].name);
    const auto before = State();
    const auto shown = Display();
    auto dialog = OpenIndex(which);
    ASSERT_TRUE(dialog);
    Change(*dialog, kCases[which].control, kCases[which].value);
    // A second change at half the value puts another preview over the first one. Cancel then has
    // to bring back the display from before both, not just from before the last.
    Change(*dialog, kCases[which].control, kCases[which].value * 0.5f);
    ASSERT_EQ(dialog->Close(0, 1, adjust_ids::kCancel), kStatusOk);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Display(), shown);
    EXPECT_EQ(painting_->journal.CanUndo(), 0u);
    EXPECT_EQ(engine_.Count(ApplyMessageOfKind(dialog->GetKind())), 0);
    Forget(dialog.get());
  }
}

// Key codes 27 and 13 are Escape and Enter. The colour dialog is opened twice with the same
// change, so the only difference between the two outcomes is the key.
TEST_F(AdjustDialogsFixture, EnterActsAsOkAndEscapeAsCancel) {
  const auto before = State();
  auto cancelled = OpenIndex(1);
  ASSERT_TRUE(cancelled);
  Change(*cancelled, kColourBrightnessSlider, 0.9f);
  Key(27);
  EXPECT_EQ(cancelled->open, 0u);
  EXPECT_EQ(State(), before);
  Forget(cancelled.get());
  auto accepted = OpenIndex(1);
  ASSERT_TRUE(accepted);
  Change(*accepted, kColourBrightnessSlider, 0.9f);
  Key(13);
  EXPECT_EQ(accepted->open, 0u);
  EXPECT_NE(State(), before);
  EXPECT_EQ(painting_->journal.CanUndo(), 1u);
}

TEST_F(AdjustDialogsFixture, PreviewShowsTheAdjustedRegionAndPutsTheLayerBack) {
  auto dialog = OpenIndex(1);
  ASSERT_TRUE(dialog);
  CLayer* layer = Layer();
  const auto before = State();
  Change(*dialog, kColourBrightnessSlider, 1.0f);  // brightness 1 turns every channel white
  EXPECT_EQ(painting_->canvas.GetLayer(1), layer) << "the stand-in leaves the list after a render";
  EXPECT_EQ(State(), before);
  ASSERT_NE(dialog->GetPreviewLayer(), nullptr);
  // A negative left bound is how a cell map without paint reports its bounds.
  EXPECT_TRUE(dialog->GetPreviewLayer()->Cells().GetPaintBounds(nullptr).left < 0)
      << "the preview layer's cells are cleared after each render";
  CImWidget* preview = dialog->GetPreviewWidget();
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(preview->GetImage(), nullptr);
  CImNav nav(preview->GetImage());
  ASSERT_TRUE(nav.IsLocked());
  // Reads the centre pixel of the preview image. The comparison masks off the top byte, so only
  // the colour counts and not the alpha. Full brightness sends any painted colour to white, so the
  // test need not know what was painted there.
  const uint32_t middle = nav.Row(nav.GetHeight() / 2)[nav.GetWidth() / 2];
  EXPECT_EQ(middle & 0x00FFFFFFu, 0x00FFFFFFu) << std::hex << middle;
  // The display shows the preview over the region; Cancel renders it from the layer again.
  const IRect region = dialog->GetPreviewRegion();
  // The preview region is given in canvas coordinates, so its midpoint can index the display image
  // directly. The dialog is still open here, so the pixel read is the preview and not the
  // committed layer.
  CImNav display(painting_->canvas.GetDisplayImage());
  ASSERT_TRUE(display.IsLocked());
  const uint32_t shown =
      display.Row((region.top + region.bottom) / 2)[(region.left + region.right) / 2];
  EXPECT_EQ(shown & 0x00FFFFFFu, 0x00FFFFFFu) << std::hex << shown;
}

// Each case puts one obstacle in the way, opens a dialog and expects it to stay closed with one
// message, or silently where there is no such layer. The layer index 7 in the first row does not
// exist in this painting.
TEST_F(AdjustDialogsFixture, OpeningChecksRefuseWithTheirMessages) {
  struct Case {
    const char* name;
    int which;
    int32_t layer;
    // Brings the world into the refused state just before the opening. The loop resets everything
    // these functions can touch, so a new case that changes something else needs its own reset
    // there.
    std::function<void(AdjustDialogWorld&)> arrange;
    uint32_t message;  // told to the UI; 0 none
  };
  const Case cases[] = {
      {"no layer", 0, 7, [](AdjustDialogWorld&) {}, 0},
      {"hidden", 0, 1, [](AdjustDialogWorld& w) { w.Layer()->SetVisible(0); }, 0xFF0010C8u},
      {"locked", 1, 1, [](AdjustDialogWorld& w) { w.Layer()->SetPaintLocked(1); }, 0xFF0010CFu},
      {"locked all", 2, 1, [](AdjustDialogWorld& w) { w.Layer()->SetLockAll(1); }, 0xFF0010CFu},
      {"noise, paint outside the selection", 2, 1,
       [](AdjustDialogWorld& w) {
         // Selection values run backwards: 0x0000 is selected and 0xFFFF is not. Only this
         // rectangle is therefore selected, and the painted cells lie outside it.
         w.Select({205, 145, 240, 180}, 0x0000, 0xFFFF);
       },
       0xFF0010CBu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.heard.clear();
    c.arrange(*this);
    gCStatus opened = 0;
    auto dialog = OpenIndex(c.which, c.layer, &opened);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->open, 0u);
    EXPECT_EQ(ui_.Of(c.message).size(), c.message != 0 ? 1u : 0u);
    Forget(dialog.get());
    // All the switches are put back whichever case ran, so that one obstacle cannot hide the next
    // one's message.
    Layer()->SetVisible(1);
    Layer()->SetPaintLocked(0);
    Layer()->SetLockAll(0);
    painting_->canvas.SetSelectionOn(0);
  }
}

// Walks through the question and its answers in order. The dialog remembers that it has asked, and
// an answer uses that up, so AskConvertToPaintLayer has to be called again before each further
// answer that should count.
TEST_F(AdjustDialogsFixture, AnotherKindOfLayerIsOfferedTheConversion) {
  painting_.reset();
  // A group's marker stands in for a text or sticker layer: the panes' tests make no text.
  painting_ = std::make_unique<undotest::Painting>(kCanvasW, kCanvasH, "po");
  TheCanvas() = &painting_->canvas;
  auto dialog = OpenIndex(0);
  ASSERT_TRUE(dialog);
  // The dialog stays closed while the question is up. It opens only later, through its show
  // command, once the layer has become a paint layer.
  EXPECT_EQ(dialog->open, 0u);
  ASSERT_EQ(dialogHost_.asked.size(), 1u);
  EXPECT_EQ(dialogHost_.asked[0].id, 0xB2DFA19Du);
  EXPECT_EQ(dialogHost_.asked[0].titleId, adjust_ids::kConvertPromptId);
  EXPECT_EQ(dialogHost_.asked[0].question,
            std::u16string(u"Only paint layers can be adjusted.\nConvert this layer?"));
  // No: nothing converts. Yes: the engine converts and the show command opens the dialog again.
  (void)dialog->HandleMessage(kMsgPaneAnswer, 1, 0, 1);
  // The third argument of the message carries the answer, 0 for no and 1 for yes.
  EXPECT_TRUE(engine_.converted.empty());
  (void)dialog->AskConvertToPaintLayer();
  (void)dialog->HandleMessage(kMsgPaneAnswer, 1, 1, 1);
  EXPECT_EQ(engine_.converted, std::vector<int32_t>{1});
  EXPECT_EQ(dialogHost_.asked.back().id, adjust_ids::kShowBlur);
  // A failed conversion runs no command; an answer nobody asked for converts nothing.
  engine_.convertAnswer = 5;
  (void)dialog->AskConvertToPaintLayer();
  // Measured after the third question was asked, so a show command sent in spite of the failed
  // conversion would make the list longer.
  const size_t asked = dialogHost_.asked.size();
  // The engine's own status, 5, comes back to the caller unchanged.
  EXPECT_EQ(dialog->HandleMessage(kMsgPaneAnswer, 1, 1, 1), 5);
  EXPECT_EQ(dialogHost_.asked.size(), asked);
  // The same answer a second time finds no open question, so it returns 0 and does not reach the
  // engine.
  EXPECT_EQ(dialog->HandleMessage(kMsgPaneAnswer, 1, 1, 1), 0);
  // One conversion that worked and one that failed. The failed attempt is in the list too, and the
  // stray answer added nothing.
  EXPECT_EQ(engine_.converted.size(), 2u);
}

TEST_F(AdjustDialogsFixture, AFailingJournalChangesNothingAndKeepsTheDialogOpen) {
  RefusingJournal refusing;
  auto dialog = OpenIndex(2);
  ASSERT_TRUE(dialog);
  Change(*dialog, kNoiseAmountSlider, 1.0f);
  const auto before = State();
  // Swapped in only for the commit, after the preview has run with the usual journal. The next
  // check is an EXPECT and not an ASSERT, so the test goes on and puts the real journal back
  // before this local object is destroyed.
  SetUndoJournal(&refusing);
  EXPECT_NE(dialog->Close(0, 1, adjust_ids::kOk), kStatusOk);
  SetUndoJournal(&painting_->journal);
  EXPECT_EQ(refusing.asked, 1);
  EXPECT_EQ(State(), before);
  EXPECT_EQ(engine_.Count(kMsgApplyNoise), 0) << "nothing is sent after a failed record";
  EXPECT_NE(dialog->open, 0u);
}

// The journal step is written before the message is sent, so a message that nobody acts on would
// leave a step for a change that never took place. Commit has to notice this, take the step back
// and report failure.
TEST_F(AdjustDialogsFixture, AnApplyMessageNobodyAppliedTakesItsStepBack) {
  auto dialog = OpenIndex(0);
  ASSERT_TRUE(dialog);
  // With routing off, no dialog acts on the apply message.
  engine_.route = false;
  const auto before = State();
  EXPECT_EQ(dialog->Commit(), kStatusFailure);
  EXPECT_EQ(State(), before);
  EXPECT_EQ(painting_->journal.CanUndo(), 0u) << "the step written for it is gone";
}

// The lock is set after a successful opening, so the opening checks cannot catch it. Commit has to
// look at the layer again, and so does the path that plays back a script line.
TEST_F(AdjustDialogsFixture, ALockedLayerIsRefusedBeforeAnythingIsRecorded) {
  auto dialog = OpenIndex(1);
  ASSERT_TRUE(dialog);
  Change(*dialog, kColourBrightnessSlider, 0.9f);
  Layer()->SetPaintLocked(1);
  const auto before = State();
  // Drops whatever was told to the UI earlier, so the single message counted below can only come
  // from the refused commit.
  ui_.heard.clear();
  EXPECT_EQ(dialog->Commit(), kStatusAdjustLocked);
  EXPECT_EQ(ui_.Of(0xFF0010CFu).size(), 1u);
  EXPECT_EQ(painting_->journal.CanUndo(), 0u);
  EXPECT_EQ(State(), before);
  // A played-back line on the locked layer is refused the same way.
  const uint32_t header[2] = {1, kAdjustKindColour};
  // The line names its layer in Idx, and the two-word header passes the layer and the kind
  // separately. Both travel as addresses cast to 64-bit integers and have to outlive the call.
  const gCString line(u"\tCommandID: LayerAdjustment\tID: 0x000000000\tIdx: 1\tBrightness: 0.5");
  EXPECT_EQ(dialog->HandleMessage(kMsgAdjustmentLine, reinterpret_cast<uint64_t>(header),
                                  reinterpret_cast<uint64_t>(&line), 1),
            kStatusAdjustLocked);
  EXPECT_EQ(painting_->journal.CanUndo(), 0u);
  EXPECT_EQ(State(), before);
}

TEST_F(AdjustDialogsFixture, SelectedCellsAloneChange) {
  // Inside: selected (0), a band half selected (0x80), outside unselected (0xFF).
  CImage16* mask = painting_->canvas.GetSelectionMask();
  ASSERT_NE(mask, nullptr);
  {
    // The inner block ends this object's life before the selection is switched on, so the mask is
    // no longer held for writing when the dialog reads it.
    CImNav16 nav(mask);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < kCanvasH; ++y)
      for (int32_t x = 0; x < kCanvasW; ++x)
        nav.Row(y)[x] = x < 40 ? 0x0000 : x < 50 ? 0x8000 : 0xFFFF;
  }
  painting_->canvas.SetSelectionOn(1);
  std::vector<PaintCell> before;
  // One column from each band: 10 is selected, 45 is half selected and 100 is unselected. The
  // vector keeps that order, and the checks below index it by band.
  for (int32_t x : {10, 45, 100}) before.push_back(adjtest::At(Layer()->Cells(), x, 20));
  auto dialog = OpenIndex(1);
  ASSERT_TRUE(dialog);
  // The work area covers every column with any selection at all, including the half selected band.
  // It therefore ends at 50, not at 40, and the right edge is exclusive.
  EXPECT_EQ(dialog->GetWorkRect(), (IRect{0, 0, 50, kCanvasH}));
  Change(*dialog, kColourBrightnessSlider, 1.0f);
  ASSERT_EQ(dialog->Close(0, 1, adjust_ids::kOk), kStatusOk);
  const PaintCell adjusted = adjtest::At(Layer()->Cells(), 10, 20);
  EXPECT_EQ(adjusted.colour & 0x00FFFFFFu, 0x00FFFFFFu) << "selected: adjusted";
  PaintCell mixed = adjtest::At(Layer()->Cells(), 45, 20);
  // Built as the fully adjusted cell first: white, with the amount and surface the cell had
  // before. The old cell is then mixed back in.
  PaintCell expected = PaintCell{0xFFFFFFFFu, before[1].amount, before[1].surface, 0};
  // The 16-bit mask value 0x8000 goes into the mix as its high byte, 0x80. Using the production
  // mixing routine makes the comparison exact to the bit, without a rounding tolerance.
  MixPaintCellsByte(&expected, before[1], 0x80);
  EXPECT_EQ(PaintCellBits(mixed), PaintCellBits(expected)) << "half selected: mixed";
  EXPECT_EQ(PaintCellBits(adjtest::At(Layer()->Cells(), 100, 20)), PaintCellBits(before[2]))
      << "unselected: exactly as before";
}

TEST_F(AdjustDialogsFixture, AnApplyMessageAloneAppliesAndIsRecordedInTheScriptOnly) {
  // A dialog that was never opened applies a message it hears, and records no step of its own.
  auto dialog = Make<CBlurDlg>();
  ASSERT_TRUE(dialog);
  script_.state = 1;
  // The last argument is the noise seed, which a blur has no use for, so it is 0.
  AdjustmentRecord record = DefaultAdjustment(kAdjustKindBlur, 1, 0);
  record.radius = 3.0f;
  uint8_t bytes[kAdjustmentRecordMax] = {};
  (void)WriteAdjustmentRecord(record, bytes);
  const auto before = State();
  // The record travels as its written bytes, not as the struct, and the last argument is the flag
  // that allows the message to act.
  EXPECT_EQ(dialog->HandleMessage(kMsgApplyBlur, 0, reinterpret_cast<uint64_t>(bytes), 1), 0);
  EXPECT_NE(State(), before);
  EXPECT_EQ(painting_->journal.CanUndo(), 0u);
  // The script line names the kind by its ID, then the layer, then the setting, with the radius
  // 3.0 written as 3.
  EXPECT_NE(script_.Written().find("\tCommandID: LayerAdjustment\tID: 0x000000002\tIdx: 1"
                                   "\tBlur Radius: 3"),
            std::string::npos)
      << script_.Written();
  // Without the flag, or without a record, nothing happens.
  const auto applied = State();
  // Two messages that must do nothing: the first has a good record but no flag, the second has the
  // flag but a null record. Both return 0, so being ignored is not an error.
  EXPECT_EQ(dialog->HandleMessage(kMsgApplyBlur, 0, reinterpret_cast<uint64_t>(bytes), 0), 0);
  EXPECT_EQ(dialog->HandleMessage(kMsgApplyBlur, 0, 0, 1), 0);
  EXPECT_EQ(State(), applied);
}

TEST_F(AdjustDialogsFixture, PlayedBackLinesCommitLikeOkAndOnlyTheirKindActs) {
  struct Case {
    int which;
    uint32_t kind;
    // The lines leave settings out on purpose. The blur line names no radius and must still change
    // the layer, so missing settings fall back to a usable value instead of refusing the line.
    const char16_t* line;
  };
  const Case cases[] = {
      {0, kAdjustKindBlur, u"\tCommandID: LayerAdjustment\tID: 0x000000002\tIdx: 1"},
      {1, kAdjustKindColour,
       u"\tCommandID: LayerAdjustment\tID: 0x000000000\tIdx: 1\tContrast: -0.5\tFlatten: YES"},
      {2, kAdjustKindNoise,
       u"\tCommandID: LayerAdjustment\tID: 0x000000003\tIdx: 1\tAmount: 2\tSeed: 77"},
  };
  script_.state = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto dialog = OpenIndex(c.which);
    // The dialog is cancelled straight after opening, so each line is played back through a closed
    // dialog.
    ASSERT_TRUE(dialog);
    (void)dialog->Close(0, 1, adjust_ids::kCancel);
    const auto before = State();
    // Adding 2 modulo 4 can never give the kind it started from: 0 becomes 2 and 2 becomes 0. The
    // line text stays the same, which shows that the header's kind decides whether a dialog acts.
    const uint32_t other[2] = {1, (c.kind + 2) % 4};
    const gCString line(c.line);
    EXPECT_EQ(dialog->HandleMessage(kMsgAdjustmentLine, reinterpret_cast<uint64_t>(other),
                                    reinterpret_cast<uint64_t>(&line), 1),
              0);
    EXPECT_EQ(State(), before) << "another kind's line is not this dialog's";
    const uint32_t header[2] = {1, c.kind};
    ASSERT_EQ(dialog->HandleMessage(kMsgAdjustmentLine, reinterpret_cast<uint64_t>(header),
                                    reinterpret_cast<uint64_t>(&line), 1),
              0);
    EXPECT_NE(State(), before);
    EXPECT_EQ(painting_->journal.CanUndo(), 1u) << "recorded like OK";
    EXPECT_EQ(engine_.Count(ApplyMessageOfKind(c.kind)), 1) << "through the apply message";
    painting_->journal.Step(1);
    EXPECT_EQ(State(), before);
    Forget(dialog.get());
    engine_.heard.clear();
    while (painting_->journal.CanUndo() != 0) painting_->journal.Step(1);
  }
}

TEST_F(AdjustDialogsFixture, ANoiseLineWithItsSeedPlaysBackWhateverTheDialogHolds) {
  auto dialog = OpenIndex(2);
  ASSERT_TRUE(dialog);
  // Remembered so the end of the test can show that playing back a line with its own seed did not
  // overwrite the one drawn at opening.
  const uint32_t dialogSeed = static_cast<CSimpleNoiseDialog*>(dialog.get())->GetSeed();
  (void)dialog->Close(0, 1, adjust_ids::kCancel);
  const uint32_t header[2] = {1, kAdjustKindNoise};
  const gCString line(
      u"\tCommandID: LayerAdjustment\tID: 0x000000003\tIdx: 1\tAmount: 1\tSeed: 4242");
  ASSERT_EQ(dialog->HandleMessage(kMsgAdjustmentLine, reinterpret_cast<uint64_t>(header),
                                  reinterpret_cast<uint64_t>(&line), 1),
            0);
  const auto viaLine = State();
  painting_->journal.Step(1);
  // The same settings as the line, built by hand with seed 4242. If the line's seed were ignored
  // in favour of the dialog's, the two states would differ.
  AdjustmentRecord record = DefaultAdjustment(kAdjustKindNoise, 1, 4242);
  record.noise.amount = 1.0f;
  ASSERT_EQ(target_->ApplyRecord(record), kStatusOk);
  EXPECT_EQ(State(), viaLine);
  EXPECT_EQ(static_cast<CSimpleNoiseDialog*>(dialog.get())->GetSeed(), dialogSeed)
      << "the dialog keeps the seed its opening drew";
}

TEST_F(AdjustDialogsFixture, ControlsShowAndTakeTheSettings) {
  auto blur = Opened<CBlurDlg>();
  ASSERT_TRUE(blur);
  // The cast gives null both for a missing control and for one of another class, so the assertion
  // after it covers the two mistakes at once.
  auto* radius = dynamic_cast<CKV4Slider*>(blur->FindControl(kBlurRadiusSlider));
  ASSERT_NE(radius, nullptr);
  EXPECT_FLOAT_EQ(radius->GetPosition(), 0.04f);
  Change(*blur, kBlurRadiusSlider, 0.5f);
  EXPECT_FLOAT_EQ(blur->Record().radius, 50.0f);
  EXPECT_EQ(BlurMargin(blur->Record().radius), 135);
  (void)blur->Close(0, 1, 0);
  Forget(blur.get());

  auto noise = Opened<CSimpleNoiseDialog>();
  ASSERT_TRUE(noise);
  auto* mono = dynamic_cast<CKV4ToggleControl*>(noise->FindControl(kNoiseMonochromeToggle));
  auto* gauss = dynamic_cast<CKV4ToggleControl*>(noise->FindControl(kNoiseGaussianToggle));
  ASSERT_NE(mono, nullptr);
  ASSERT_NE(gauss, nullptr);
  EXPECT_EQ(mono->IsChecked(), 1u) << "the opening shows the real values";
  EXPECT_EQ(gauss->IsChecked(), 0u);
  Change(*noise, kNoiseGaussianToggle, 1.0f);
  Change(*noise, kNoiseAmountSlider, 1.0f);
  EXPECT_EQ(noise->Record().noise.gaussian, 1u);
  // The slider's end position 1.0 stands for an amount of 4, so position and setting must not be
  // confused here either.
  EXPECT_FLOAT_EQ(noise->Record().noise.amount, 4.0f);
  (void)noise->Close(0, 1, 0);
  Forget(noise.get());

  auto colour = Opened<CContrastDlg>();
  ASSERT_TRUE(colour);
  ASSERT_EQ(colour->Controls().Count(), 6);
  // Top to bottom in the order added; the sliders in a ring.
  const uint32_t order[6] = {kColourBrightnessSlider, kColourContrastSlider,
                             kColourHueSlider,        kColourSaturationSlider,
                             kColourFlattenToggle,    kColourColourizeToggle};
  // Starts below zero so that the first control may sit at 0 and still count as lower than the one
  // before.
  int32_t lastTop = -1;
  for (int i = 0; i < 6; ++i) {
    CKV2Control* control = colour->Controls()[i];
    EXPECT_EQ(control->GetControlId(), order[i]);
    const int32_t top = control->GetWidget()->GetParent()->GetPosition().y;
    EXPECT_GT(top, lastTop);
    lastTop = top;
  }
  auto* first = dynamic_cast<CKV4Slider*>(colour->Controls()[0]);
  ASSERT_NE(first, nullptr);
  CKV4Slider* walk = first;
  // Four steps for the four sliders lead back to the first. The two toggles have no place in this
  // ring.
  for (int i = 0; i < 4; ++i) walk = walk->GetNextSlider();
  EXPECT_EQ(walk, first);
  EXPECT_FLOAT_EQ(first->GetPosition(), 0.5f) << "a setting of 0 sits in the middle";
  Change(*colour, kColourHueSlider, 0.75f);
  // The slider's 0 to 1 maps to a shift of -1 to 1: 2 * 0.75 - 1 gives 0.5.
  EXPECT_FLOAT_EQ(colour->Record().colour.hueShift, 0.5f);
  EXPECT_EQ(colour->FindControl(12345), nullptr);
}

TEST_F(AdjustDialogsFixture, TheNoiseSeedIsZeroUntilAnOpeningDrawsOne) {
  CSimpleNoiseDialog fresh;
  EXPECT_EQ(fresh.GetSeed(), 0u);
  // The seed comes from the calendar second of the opening, which on a busy machine may lie
  // more than one second after the one before it.
  const auto before = static_cast<uint32_t>(plat::CalendarSeconds());
  auto opened = Opened<CSimpleNoiseDialog>();
  const auto after = static_cast<uint32_t>(plat::CalendarSeconds());
  ASSERT_TRUE(opened);
  bool drawn = false;
  // Tries every second between the two clock readings, both included. In a quick run they are
  // equal and there is one candidate. Only the first number of each pair is compared, since that
  // is the one the dialog keeps.
  for (uint32_t second = before; second <= after && !drawn; ++second) {
    uint16_t pair[2] = {};
    SeedRandomPairFromTime(second, pair);
    drawn = opened->GetSeed() == pair[0];
  }
  EXPECT_TRUE(drawn) << opened->GetSeed();
}

}  // namespace adjdlg
namespace adjdlg {
// Real presses on the buttons: the tree takes presses, so they reach OK and Cancel.
TEST_F(AdjustDialogsFixture, PressingTheButtonsClosesAsOkAndCancel) {
  const auto before = State();
  auto cancelled = OpenIndex(2);
  ASSERT_TRUE(cancelled);
  Change(*cancelled, kNoiseAmountSlider, 0.75f);
  // The button's widget carries the same id that Close takes as its command, so one constant
  // serves both ways of cancelling.
  PressWidget(*cancelled, cancelled->GetRootWidget()->FindChildById(adjust_ids::kCancel));
  EXPECT_EQ(cancelled->open, 0u);
  EXPECT_EQ(State(), before);
  Forget(cancelled.get());
  auto accepted = OpenIndex(2);
  ASSERT_TRUE(accepted);
  Change(*accepted, kNoiseAmountSlider, 0.75f);
  PressWidget(*accepted, accepted->GetRootWidget()->FindChildById(adjust_ids::kOk));
  EXPECT_EQ(accepted->open, 0u);
  EXPECT_NE(State(), before);
  EXPECT_EQ(painting_->journal.CanUndo(), 1u);
}
}  // namespace adjdlg
namespace adjdlg {
// The canvas shows the adjusted layer tile by tile once the settings have rested 200 ms; a
// change meanwhile starts the wait again.
TEST_F(AdjustDialogsFixture, TheBackgroundPreviewWaitsForQuietThenDrawsTiles) {
  // Made with plain new and handed to the root widget. The test never deletes it itself but has
  // the root remove it at the end, after the dialog's last use of the display.
  auto* view = new CWidget();
  (void)view->SetPosition(0, 0, 0);
  (void)view->SetSize(kCanvasW, kCanvasH, 0);
  view->SetVisible(1, 0);
  ASSERT_EQ(root_->AddChild(view, 0), kStatusOk);
  ASSERT_EQ(painting_->canvas.AttachView(view), kStatusOk);
  ASSERT_NE(painting_->canvas.GetViewWidget(), nullptr);
  auto dialog = OpenIndex(1);
  ASSERT_TRUE(dialog);
  const auto before = State();
  // Row 5 lies outside the preview region (rows 15 to 165): only the canvas preview draws it.
  ASSERT_GT(dialog->GetPreviewRegion().top, 5);
  // Locks the display anew on each call and lets go on return, so the preview can draw between two
  // readings. A failed lock reads as 0.
  const auto rowFive = [&] {
    CImNav nav(painting_->canvas.GetDisplayImage());
    return nav.IsLocked() ? nav.Row(5)[100] : 0u;
  };
  const uint32_t original = rowFive();
  Change(*dialog, kColourBrightnessSlider, 1.0f);
  EXPECT_EQ(dialog->GetBackgroundPreview().GetState(), BackgroundPreview::kWaiting);
  Run(150);
  EXPECT_EQ(rowFive(), original) << "no tile before 200 ms of quiet";
  // Of the 300 ms run by the next check, only 150 lie after this change. A timer that was not
  // restarted would already have drawn a tile by then.
  Change(*dialog, kColourBrightnessSlider, 0.95f);
  Run(150);
  EXPECT_EQ(rowFive(), original) << "a change starts the wait again";
  Run(400);
  EXPECT_NE(rowFive(), original) << "the tile was drawn";
  const uint32_t painted = adjtest::At(Layer()->Cells(), 100, 5).colour;
  // Worked out from the layer's own cell and the dialog's current settings. This also shows that
  // the tile used the second value, 0.95, and not the first.
  EXPECT_EQ(rowFive(), AdjustColour(painted, dialog->Record().colour))
      << "the tile shows the adjusted colour";
  Run(200);
  EXPECT_EQ(dialog->GetBackgroundPreview().GetState(), BackgroundPreview::kIdle)
      << "idle after the last tile";
  EXPECT_EQ(State(), before) << "the canvas preview never touches the layer";
  ASSERT_EQ(dialog->Close(0, 1, adjust_ids::kCancel), kStatusOk);
  EXPECT_EQ(rowFive(), original) << "Cancel renders the display from the layer again";
  (void)root_->DeleteChild(view, 0);
}
}  // namespace adjdlg
namespace adjdlg {
TEST_F(AdjustDialogsFixture, ColourizeTakesTheCurrentColoursHue) {
  // A failed query leaves the hue as it was (0 in a new dialog).
  auto failed = OpenIndex(1);
  ASSERT_TRUE(failed);
  EXPECT_FLOAT_EQ(static_cast<CContrastDlg*>(failed.get())->GetColourizeHue(), 0.0f);
  (void)failed->Close(0, 1, 0);
  Forget(failed.get());
  // Set before the dialog is made, because the opening is when it asks the engine for the current
  // colour.
  engine_.currentHue = 0.3f;
  auto dialog = OpenIndex(1);
  ASSERT_TRUE(dialog);
  auto* colour = static_cast<CContrastDlg*>(dialog.get());
  EXPECT_FLOAT_EQ(colour->GetColourizeHue(), 0.3f);
  // The engine's notice of a new colour while the dialog is open.
  CColourValue changed;
  changed.hue = 0.7f;
  (void)dialog->HandleMessage(kMsgColourAdjustColourChanged, 0,
                              reinterpret_cast<uint64_t>(&changed), 1);
  EXPECT_FLOAT_EQ(colour->GetColourizeHue(), 0.7f);
  // Grey paint with Colourize and saturation takes that hue on OK.
  for (int32_t y = 0; y < kCanvasH; ++y)
    for (int32_t x = 0; x < kCanvasW; ++x)
      painting_->Fill(1, {x, y, x + 1, y + 1}, undotest::Cell(0xFF808080u, 0, 0, 0));
  Change(*dialog, kColourColourizeToggle, 1.0f);
  Change(*dialog, kColourSaturationSlider, 1.0f);
  ASSERT_EQ(dialog->Close(0, 1, adjust_ids::kOk), kStatusOk);
  // Filled in by hand, not read from the dialog, so a wrong hue or a toggle that did not take
  // effect shows up as a difference.
  ColourAdjustSettings expected;
  expected.saturation = 1.0f;
  expected.colourize = 1;
  expected.colourizeHue = 0.7f;
  EXPECT_EQ(adjtest::At(Layer()->Cells(), 10, 10).colour, AdjustColour(0xFF808080u, expected));
  // Guards the check above: if the operation left grey alone, both sides there would be the same
  // grey and it would pass without proving anything.
  EXPECT_NE(adjtest::At(Layer()->Cells(), 10, 10).colour, 0xFF808080u);
}

TEST_F(AdjustDialogsFixture, TheRegionFollowsThePointerOnTheThumbnailAndStaysInTheCanvas) {
  auto dialog = OpenIndex(0);
  ASSERT_TRUE(dialog);
  const IRect preview = dialog->GetPreviewRect();
  const int32_t pw = preview.right - preview.left, ph = preview.bottom - preview.top;
  // The canvas is narrower than the preview: the region is as wide as the canvas.
  struct Case {
    const char* name;
    FPoint pointer;  // in the preview widget
  };
  const Case cases[] = {
      {"far top left", {-50.0f, -50.0f}},
      {"far bottom right", {static_cast<float>(pw + 80), static_cast<float>(ph + 80)}},
      {"the middle", {static_cast<float>(pw / 2), static_cast<float>(ph / 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer positions lie far outside the widget on two of the cases, so the region has to
    // be pushed back into the canvas.
    dialog->MoveRegionTo(c.pointer);
    const IRect r = dialog->GetPreviewRegion();
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, kCanvasW);
    EXPECT_LE(r.bottom, kCanvasH);
    // The size must stay the same at the edges too. A region cut off at the border would pass the
    // four bounds checks above and fail here.
    EXPECT_EQ(r.right - r.left, std::min(pw, kCanvasW));
    EXPECT_EQ(r.bottom - r.top, std::min(ph, kCanvasH));
    for (int32_t i = 0; i < 4; ++i) {
      ASSERT_NE(dialog->GetRegionMarker(i), nullptr);
      EXPECT_NE(dialog->GetRegionMarker(i)->IsVisible(), 0u);
    }
  }
  dialog->MoveRegionTo(cases[0].pointer);
  EXPECT_EQ(dialog->GetPreviewRegion().top, 0) << "pushed to the top edge";
  dialog->MoveRegionTo(cases[1].pointer);
  EXPECT_EQ(dialog->GetPreviewRegion().bottom, kCanvasH) << "pushed to the bottom edge";
}
}  // namespace adjdlg
namespace adjdlg {
// Memory running out anywhere in OK leaves the layer, the journal and the display as they were.
TEST_F(AdjustDialogsFixture, MemoryRunningOutPartWayThroughOkChangesNothing) {
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(kCases[which].name);
    auto dialog = OpenIndex(which);
    ASSERT_TRUE(dialog);
    Change(*dialog, kCases[which].control, kCases[which].value);
    // The snapshot of the display below must not contain the preview, or a failed commit could not
    // be held against it.
    ASSERT_EQ(dialog->CancelPreview(), kStatusOk);  // the display without the preview
    const auto before = State();
    const auto shown = Display();
    int failures = 0, successes = 0;
    // Makes the 1st, 10th, 19th and so on up to the 397th allocation fail, 45 attempts for each
    // dialog. All of them run on the same open dialog, so each attempt has to leave it fit for the
    // next.
    for (uint64_t nth = 1; nth < 400; nth += 9) {
      gCStatus status;
      {
        // The block ends the failure before the checks, since taking snapshots allocates memory as
        // well.
        ScopedAllocFailure fail(nth);
        status = dialog->Commit();
      }
      if (status == kStatusOk) {
        // An allocation the commit could do without: the whole step, which undo takes back.
        ++successes;
        ASSERT_NE(State(), before) << "allocation " << nth;
        ASSERT_EQ(painting_->journal.CanUndo(), 1u) << "allocation " << nth;
        painting_->journal.Step(1);
        ASSERT_EQ(State(), before) << "allocation " << nth;
        // The undo restored the cells. This brings the display back too, so later failures can
        // still be compared with the first snapshot.
        ASSERT_EQ(dialog->CancelPreview(), kStatusOk);
        continue;
      }
      ++failures;
      ASSERT_EQ(State(), before) << "allocation " << nth;
      ASSERT_EQ(painting_->journal.CanUndo(), 0u) << "allocation " << nth;
      ASSERT_EQ(Display(), shown) << "allocation " << nth;
    }
    // Both outcomes have to occur. Without a failure the sweep never hit an allocation that
    // matters, and without a success it never reached a commit that went through.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
    Forget(dialog.get());
    while (painting_->journal.CanUndo() != 0) painting_->journal.Step(1);
  }
}
}  // namespace adjdlg
namespace adjdlg {
// Far values in a played-back line are held in the slider's range; a value that is no finite
// number refuses the line before anything is recorded.
TEST_F(AdjustDialogsFixture, FarAndNonFiniteValuesInALine) {
  auto dialog = Make<CBlurDlg>();
  ASSERT_TRUE(dialog);
  // This dialog is made without being opened, so it is entered by hand. The engine needs it in its
  // list for the apply message to come back to it.
  engine_.dialogs.push_back(dialog.get());
  const uint32_t header[2] = {1, kAdjustKindBlur};
  const auto before = State();
  // 1e39 is beyond the largest float, about 3.4e38, so it becomes infinity when read as one.
  const gCString infinite(
      u"\tCommandID: LayerAdjustment\tID: 0x000000002\tIdx: 1\tBlur Radius: 1e39");
  EXPECT_NE(dialog->HandleMessage(kMsgAdjustmentLine, reinterpret_cast<uint64_t>(header),
                                  reinterpret_cast<uint64_t>(&infinite), 1),
            0);
  EXPECT_EQ(State(), before);
  EXPECT_EQ(painting_->journal.CanUndo(), 0u);
  EXPECT_EQ(engine_.Count(kMsgApplyBlur), 0);
  const gCString far(u"\tCommandID: LayerAdjustment\tID: 0x000000002\tIdx: 1\tBlur Radius: 5000");
  ASSERT_EQ(dialog->HandleMessage(kMsgAdjustmentLine, reinterpret_cast<uint64_t>(header),
                                  reinterpret_cast<uint64_t>(&far), 1),
            0);
  // The radius of 5000 is held at 100, the top of the slider's range, and the line is then carried
  // out and recorded like any other.
  EXPECT_FLOAT_EQ(dialog->Record().radius, 100.0f);
  EXPECT_EQ(painting_->journal.CanUndo(), 1u);
}
}  // namespace adjdlg
namespace adjdlg {
// A press on the preview that never moves keeps the region, hides the markers again and shows
// the region's preview once more.
TEST_F(AdjustDialogsFixture, APressOnThePreviewWithoutMovingKeepsTheRegion) {
  auto dialog = OpenIndex(1);
  ASSERT_TRUE(dialog);
  // Full brightness makes the adjusted region white, which tells it apart from the thumbnail in
  // the pixel check at the end.
  Change(*dialog, kColourBrightnessSlider, 1.0f);
  const IRect region = dialog->GetPreviewRegion();
  PressWidget(*dialog, dialog->GetPreviewWidget());
  EXPECT_EQ(dialog->GetPreviewRegion(), region);
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_NE(dialog->GetRegionMarker(i), nullptr) << "the press showed the markers";
    EXPECT_EQ(dialog->GetRegionMarker(i)->IsVisible(), 0u) << "and the release hid them";
  }
  CImNav nav(dialog->GetPreviewWidget()->GetImage());
  ASSERT_TRUE(nav.IsLocked());
  EXPECT_EQ(nav.Row(nav.GetHeight() / 2)[nav.GetWidth() / 2] & 0x00FFFFFFu, 0x00FFFFFFu)
      << "the adjusted region, not the thumbnail, is shown again";
}
}  // namespace adjdlg
