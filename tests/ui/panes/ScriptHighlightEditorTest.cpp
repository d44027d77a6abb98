// The highlight editor of a recording over a real canvas and its highlight overlay.
#include <gtest/gtest.h>

#include <cmath>

#include "ScriptNoteWorld.h"
#include "framework/widgets/CBackdrop.h"

namespace scriptnotes {
namespace {

// Drives the highlight editor through its public calls and handles, then reads back the editor,
// the shared highlight_ and, for one case, the recorded script line. Except for the case without a
// canvas, each test opens the editor with OpenSpot on a record. Records and highlight_ hold canvas
// units while handles stand in root pixels, so expected places go through the canvas's
// conversions. Close(0) cancels, and the Enter key accepts and writes the line.
class HighlightEditorTests : public NoteWorld {
 protected:
  // newHighlight keeps its default here, which is what separates these records from a fresh one.
  // scriptState is the script state the editor goes back to when it accepts; the recording test
  // overrides the 1 with 2 for a paused recording.
  CKV3SpotlightData Existing(float x, float y, float radius, uint32_t colour = 0xFF000000u) {
    CKV3SpotlightData record;
    record.centreX = x;
    record.centreY = y;
    record.radius = radius;
    record.colour = colour;
    record.scriptState = 1;
    return record;
  }
  // Integer halves, so an odd size rounds down. The result is in the coordinates of the widget's
  // parent, which is why it can be compared with ViewOf for handles placed in the overlay.
  IPoint Centre(CWidget* w) {
    return {w->GetPosition().x + w->GetWidth() / 2, w->GetPosition().y + w->GetHeight() / 2};
  }
  // The view point of a canvas point, in the overlay (the main window's root).
  IPoint ViewOf(FPoint canvas) {
    canvas_->CanvasToView(&canvas);
    // Rounding picks the nearest pixel; a plain cast would cut 99.9 to 99 and miss the handle by
    // one.
    return canvas_->ViewToRoot(
        {static_cast<int32_t>(std::lround(canvas.x)), static_cast<int32_t>(std::lround(canvas.y))});
  }
};

TEST_F(HighlightEditorTests, OpensOverTheCanvasPointHidingThePanels) {
  CKV3SpotlightAnnotationEditor* spot = OpenSpot(Existing(200.0f, 150.0f, 80.0f));
  ASSERT_NE(spot->GetOverlay(), nullptr);
  EXPECT_EQ(spot->GetOverlay()->IsVisible(), 1u);
  ASSERT_GT(ModalWidgets().Count(), 0);
  EXPECT_EQ(ModalWidgets()[ModalWidgets().Count() - 1], spot->GetOverlay());
  EXPECT_EQ(Centre(spot->GetCentreHandle()), ViewOf({200.0f, 150.0f}));
  // The size handle at the radius to the right, level with the centre.
  EXPECT_EQ(Centre(spot->GetSizeHandle()).x, Centre(spot->GetCentreHandle()).x + 80);
  // The highlight itself must already show the record's values on opening, before any handle is
  // moved.
  EXPECT_EQ(highlight_.GetSize(), 80.0f);
  EXPECT_EQ(highlight_.GetCentre().x, 200.0f);
}

TEST_F(HighlightEditorTests, ANewHighlightStartsInTheMiddleWithRadius100) {
  CKV3SpotlightData record;
  // Neither centre, radius nor colour is set, so the values expected below have to come from the
  // editor's own start values.
  record.newHighlight = 1;
  CKV3SpotlightAnnotationEditor* spot = OpenSpot(record);
  FPoint middle{static_cast<float>(root_->GetWidth() / 2),
                static_cast<float>(root_->GetHeight() / 2)};
  canvas_->ViewToCanvas(&middle);
  EXPECT_FLOAT_EQ(spot->GetCurrentCentre().x, middle.x);
  EXPECT_FLOAT_EQ(spot->GetCurrentCentre().y, middle.y);
  EXPECT_EQ(spot->GetCurrentRadius(), 100.0f);
  EXPECT_EQ(spot->GetCurrentColour(), 0xFF000000u);
}

TEST_F(HighlightEditorTests, TheCentreHandleStopsAtTheOverlaysEdge) {
  CKV3SpotlightAnnotationEditor* spot = OpenSpot(Existing(200.0f, 150.0f, 60.0f));
  CWidget* handle = spot->GetCentreHandle();
  const int32_t half = handle->GetWidth() / 2;
  // The argument is the handle's top left corner, so x = -half puts the centre at -half + half =
  // 0, the last place accepted. One pixel further the call returns false and the handle keeps its
  // place.
  EXPECT_TRUE(spot->MoveCentreHandleTo({-half, 100}));
  EXPECT_EQ(Centre(handle).x, 0);
  EXPECT_FALSE(spot->MoveCentreHandleTo({-half - 1, 100}));
  EXPECT_EQ(Centre(handle).x, 0);
  // A real drag far past the right edge leaves the handle where it last could be.
  const IPoint from = Centre(handle);
  PointAt(from.x, from.y);
  // The handle starts with its centre at x 0, so the path asks for 300 and then 900. The second
  // point is refused, and the centre ends at 300 rather than being clamped to the edge.
  DragAlong({{from.x + 300, from.y}, {from.x + 900, from.y}});
  // Gripping at {half, half} keeps the handle's centre under the pointer, so pointer positions can
  // be compared with Centre directly.
  EXPECT_EQ(spot->TrackCentreDrag(nullptr, {half, half}), 2u);
  EndDrag();
  EXPECT_EQ(Centre(handle).x, from.x + 300);
  // The circle follows the handle, the size handle keeps its offset.
  FPoint at{static_cast<float>(from.x + 300), static_cast<float>(from.y)};
  canvas_->ViewToCanvas(&at);
  EXPECT_FLOAT_EQ(highlight_.GetCentre().x, at.x);
  EXPECT_EQ(spot->GetSizeHandle()->GetPosition().x - handle->GetPosition().x,
            spot->GetSizeOffset().x);
}

TEST_F(HighlightEditorTests, RadiiBelow50CanvasUnitsAreRefused) {
  // Set before opening, because the handles are laid out from the canvas's zoom at that moment.
  canvas_->SetZoom(2.0f);
  CKV3SpotlightAnnotationEditor* spot = OpenSpot(Existing(150.0f, 100.0f, 80.0f));
  CWidget* size = spot->GetSizeHandle();
  const IPoint c = Centre(spot->GetCentreHandle());
  const int32_t half = size->GetWidth() / 2;
  // 100 pixels at zoom 2 are the least: 50 canvas units.
  EXPECT_TRUE(spot->MoveSizeHandleTo({c.x + 100 - half, c.y - half}));
  EXPECT_FLOAT_EQ(spot->GetCurrentRadius(), 50.0f);
  const IPoint kept = size->GetPosition();
  // 99 pixels at zoom 2 are 49.5 units, just under the limit. A refused move must change neither
  // the handle nor the radius, in the editor or in highlight_.
  EXPECT_FALSE(spot->MoveSizeHandleTo({c.x + 99 - half, c.y - half}));
  EXPECT_EQ(size->GetPosition(), kept);
  EXPECT_FLOAT_EQ(spot->GetCurrentRadius(), 50.0f);
  EXPECT_FLOAT_EQ(highlight_.GetSize(), 50.0f);
}

TEST_F(HighlightEditorTests, TheButtonRowGoesBelowNearTheTopAndAboveNearTheBottom) {
  struct Case {
    float y;
    uint64_t side;
  };
  // User data 0 of the row tells its side: 1 is below the centre, 0 above. At y 20 a radius of 60
  // reaches up to -40, so there is no room over the circle.
  for (const Case& c : {Case{20.0f, 1}, Case{380.0f, 0}}) {
    CKV3SpotlightAnnotationEditor* spot = OpenSpot(Existing(300.0f, c.y, 60.0f));
    CWidget* row = spot->GetButtonRow();
    EXPECT_EQ(row->GetUserData(0), c.side) << c.y;
    const int32_t cy = Centre(spot->GetCentreHandle()).y;
    if (c.side == 1) {
      EXPECT_GT(row->GetPosition().y, cy);
    } else {
      EXPECT_LT(row->GetPosition().y + row->GetHeight(), cy);
    }
    // Whichever side is chosen, the whole row has to stay inside the root, or its buttons could
    // not be reached.
    EXPECT_GE(row->GetPosition().y, 0);
    EXPECT_LE(row->GetPosition().y + row->GetHeight(), root_->GetHeight());
    spot->Close(0);
  }
}

TEST_F(HighlightEditorTests, TheColourEntryTwiceReturnsToBlack) {
  CKV3SpotlightAnnotationEditor* spot = OpenSpot(Existing(200.0f, 150.0f, 60.0f, 0xFF102030u));
  // Any colour but opaque black switches to black.
  EXPECT_EQ(spot->OnMenuCommand(spot_ids::kColourMenu, spot_ids::kLightEntry), 2);
  EXPECT_EQ(spot->GetCurrentColour(), 0xFF000000u);
  EXPECT_EQ(spot->OnMenuCommand(spot_ids::kColourMenu, spot_ids::kLightEntry), 2);
  EXPECT_EQ(spot->GetCurrentColour(), 0xFFFFFFFFu);
  EXPECT_EQ(highlight_.GetColour(), 0xFFFFFFFFu);
  EXPECT_EQ(spot->OnMenuCommand(spot_ids::kColourMenu, spot_ids::kLightEntry), 2);
  EXPECT_EQ(spot->GetCurrentColour(), 0xFF000000u);
  // Both ids must match: an unknown entry of the right menu and the right entry under another menu
  // are each left unhandled.
  EXPECT_EQ(spot->OnMenuCommand(spot_ids::kColourMenu, 12345u), 0);
  EXPECT_EQ(spot->OnMenuCommand(1u, spot_ids::kLightEntry), 0);
}

TEST_F(HighlightEditorTests, CancelRestoresAnExistingHighlightAndFadesANewOne) {
  // Puts up the same values as the record, so that the checks after the cancel compare with what
  // was visible before the editor opened.
  ASSERT_EQ(highlight_.SetHighlight({200.0f, 150.0f}, 70.0f, 0xFF000000u, 0), kStatusOk);
  CKV3SpotlightAnnotationEditor* spot = OpenSpot(Existing(200.0f, 150.0f, 70.0f));
  ASSERT_TRUE(spot->MoveCentreHandleTo({50, 60}));
  (void)spot->OnMenuCommand(spot_ids::kColourMenu, spot_ids::kLightEntry);
  spot->Close(0);
  EXPECT_EQ(spentSpot_.get(), spot);  // handed to its deleter
  EXPECT_EQ(highlight_.GetCentre().x, 200.0f);
  EXPECT_EQ(highlight_.GetCentre().y, 150.0f);
  EXPECT_EQ(highlight_.GetSize(), 70.0f);
  EXPECT_EQ(highlight_.GetColour(), 0xFF000000u);
  EXPECT_EQ(ModalWidgets().Count(), 0);
  // A new one fades out.
  CKV3SpotlightData fresh;
  fresh.newHighlight = 1;
  spot = OpenSpot(fresh);
  ASSERT_TRUE(highlight_.IsVisible());
  spot->Close(0);
  // Either sign of a started fade will do, since the value may still be 1 when the fade has only
  // just begun.
  EXPECT_TRUE(highlight_.GetFade().IsRunning() != 0 || highlight_.GetFadeValue() < 1.0f);
  Run(1000);
  (void)highlight_.UpdateFade();
  EXPECT_FALSE(highlight_.IsVisible());
}

TEST_F(HighlightEditorTests, OkWritesOneLineFromARunningAndFromAPausedRecording) {
  for (const uint32_t state : {1u, 2u}) {
    // A new manager for each pass keeps the first pass's line out of the second, so that exactly
    // one line can be expected.
    script_ = std::make_unique<CScriptManager>();
    StartRecording();
    // Paused by the user, or by the record strip as it opens the editor: paused either way.
    ASSERT_EQ(script_->SetPaused(true), kStatusOk);
    CKV3SpotlightData record = Existing(210.0f, 140.5f, 66.0f);
    // The manager is paused in both passes; only this field tells the editor whether to resume (1)
    // or to stay paused (2).
    record.scriptState = state;
    CKV3SpotlightAnnotationEditor* spot = OpenSpot(record);
    // Enter accepts.
    CWidget* handledBy = nullptr;
    (void)CKV3SpotlightAnnotationEditor::OnKey(spot, spot->GetOverlay(), handledBy, 13);
    EXPECT_EQ(script_->GetState(), state);
    if (state == 2) {
      // Lines are read from a running recording, so the paused pass has to resume first.
      ASSERT_EQ(script_->SetPaused(false), kStatusOk);
    }
    const std::vector<std::u16string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << state;
    // Whole numbers are written without a fraction (210), others keep theirs (140.5), and the
    // colour is written as eight hex digits.
    EXPECT_EQ(lines[0], u"\tCanvasHighlight(210, 140.5, 66, 0xFF000000)") << state;
  }
}

TEST_F(HighlightEditorTests, AResizedWindowKeepsTheHandlesOnTheCanvasPoint) {
  CKV3SpotlightAnnotationEditor* spot = OpenSpot(Existing(250.0f, 180.0f, 60.0f));
  // The view moves with the window's new size; the notice lays the handles out again.
  canvas_->SetViewRect({60, 30, 660, 430});
  EXPECT_EQ(spot->HandleMessage(spot_ids::kMsgWindowSized, 0, 0, 1), 0);
  // The canvas point is unchanged while its place in the root has moved, so handles left at their
  // old pixels would fail here.
  EXPECT_EQ(Centre(spot->GetCentreHandle()), ViewOf({250.0f, 180.0f}));
  EXPECT_EQ(Centre(spot->GetSizeHandle()).x, Centre(spot->GetCentreHandle()).x + 60);
}

TEST_F(HighlightEditorTests, WithoutACanvasNothingOpens) {
  noCanvas_ = true;
  CKV3SpotlightAnnotationEditor editor;
  // Init, Begin and LayoutHandles are called one after the other although the first has failed:
  // each has to refuse by itself when there is no canvas.
  EXPECT_EQ(editor.Init(), kStatusBadParameter);
  CKV3SpotlightData record;
  EXPECT_EQ(editor.Begin(&record), kStatusBadParameter);
  EXPECT_EQ(editor.LayoutHandles(), kStatusBadParameter);
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

}  // namespace
}  // namespace scriptnotes
