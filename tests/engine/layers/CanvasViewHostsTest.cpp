// The hooks the canvas asks of the services above it: what answers before they are installed,
// and that null puts the default back after a test's fake.
#include <gtest/gtest.h>

#include "engine/layers/hosts/CanvasViewHosts.h"

namespace {

// Exercises the global slots through which the canvas finds its tracing, overlay, guides and
// reference hosts. One test reads them with nothing installed, so it needs tests run earlier in
// the same process to have put the defaults back. The other installs two local fakes, checks that
// calls reach them, and empties the slots before they go out of scope.
class RecordingTracing final : public CanvasTracingHost {
 public:
  int64_t OfferMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    lastId = id;
    // Differs from the default's 0, so a 7 proves that the fake answered.
    return 7;
  }
  gCStatus PickColour(const FPoint&) override { return kStatusBadParameter; }
  bool HasTracingImage() override { return true; }
  void DrawOverlay(const IRect&, const CImNav&) override {}
  void DrawOverlayTransformed(const IRect&, const CImNav&) override {}
  uint32_t lastId = 0;
};

class CountingGuides final : public CanvasSymmetryGuidesHost {
 public:
  bool AreGuidesShown() override { return shown; }
  void ShowGuides(bool s) override { shown = s; }
  void InvalidateGuides(const IRect&) override {}
  // Starts true so that ShowGuides(false) makes a visible change.
  bool shown = true;
};

TEST(CanvasViewHosts, DefaultsAnswerAsAProgramWithoutTheServices) {
  CanvasTracingHost* tracing = GetCanvasTracingHost();
  ASSERT_EQ(tracing, DefaultCanvasTracingHost());
  EXPECT_EQ(tracing->OfferMessage(0xFF000038u, 0, 0, 0), 0) << "message passes on";
  EXPECT_EQ(tracing->PickColour(FPoint{3.0f, 4.0f}), kStatusOk) << "press not taken";
  EXPECT_FALSE(tracing->HasTracingImage());

  CanvasTransformOverlayHost* overlay = GetCanvasTransformOverlayHost();
  EXPECT_EQ(overlay->GetOverlayWidget(), nullptr);
  EXPECT_EQ(overlay->GetHighlight(), nullptr);
  EXPECT_FALSE(GetCanvasSymmetryGuidesHost()->AreGuidesShown());
  // The default must ignore the request and keep no state, so the next read still says false.
  GetCanvasSymmetryGuidesHost()->ShowGuides(true);
  EXPECT_FALSE(GetCanvasSymmetryGuidesHost()->AreGuidesShown()) << "no guides to show";
  EXPECT_EQ(GetCanvasReferenceNotices()->NotifyCanvasDirty(nullptr, IRect{0, 0, 8, 8}, 1),
            kStatusOk);
  EXPECT_EQ(GetCanvasReferenceNotices()->NotifyCanvasChanged(nullptr), kStatusOk);
  EXPECT_EQ(GetCanvasViewOverlayHost(), DefaultCanvasViewOverlayHost());
}

TEST(CanvasViewHosts, AnInstalledFakeAnswersUntilNullRestoresTheDefault) {
  RecordingTracing tracing;
  CountingGuides guides;
  SetCanvasTracingHost(&tracing);
  SetCanvasSymmetryGuidesHost(&guides);
  EXPECT_EQ(GetCanvasTracingHost()->OfferMessage(0xFF000038u, 0, 0, 0), 7);
  EXPECT_EQ(tracing.lastId, 0xFF000038u);
  GetCanvasSymmetryGuidesHost()->ShowGuides(false);
  EXPECT_FALSE(guides.shown);

  // The slots point at locals of this test. The checks above are EXPECTs, so these resets run even
  // after a failed check.
  SetCanvasTracingHost(nullptr);
  SetCanvasSymmetryGuidesHost(nullptr);
  EXPECT_EQ(GetCanvasTracingHost(), DefaultCanvasTracingHost());
  EXPECT_EQ(GetCanvasSymmetryGuidesHost(), DefaultCanvasSymmetryGuidesHost());
}

}  // namespace
