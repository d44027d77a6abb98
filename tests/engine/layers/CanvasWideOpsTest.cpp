#include <gtest/gtest.h>

#include <cmath>

#include "ManagerTestSupport.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ImageResourceLoader.h"
#include "support/ScopedAllocFailure.h"

namespace {

// The application's image resources as far as a new painting needs them: grain image 80.
class GrainResources : public ImageResourceLoader {
 public:
  // Each request is counted in loads, even one that is refused. Only the built-in grain id gets an
  // image of 16 by 8, filled over the whole stride so that row padding has a defined value too.
  gCStatus LoadImageResource(CImageBase& image, const ImageResourceRequest& request) override {
    ++loads;
    if (request.id != kBuiltInGrainImageId || !available) return kStatusResourceNotFound;
    const gCStatus status = image.Resize(16, 8);
    if (status == 0) std::fill_n(image.GetPixels(), image.GetStride() * 8, uint8_t{90});
    return status;
  }
  CImageBase* FindPooledImage(uint32_t, uint32_t) override { return nullptr; }
  gCStatus AddPooledImage(CImageBase*) override { return kStatusNotWritten; }
  int loads = 0;
  bool available = true;
};

// Declare it after the loader it installs: destruction runs in reverse, so the pointer is reset to
// null before the loader is gone.
class ScopedGrain {
 public:
  explicit ScopedGrain(ImageResourceLoader* loader) { SetImageResourceLoader(loader); }
  ~ScopedGrain() { SetImageResourceLoader(nullptr); }
  ScopedGrain(const ScopedGrain&) = delete;
  ScopedGrain& operator=(const ScopedGrain&) = delete;
};

// Fills row by row through a navigator, because the stride need not equal the width.
CImage SolidImage(int32_t w, int32_t h, uint32_t colour) {
  CImage image(w, h);
  CImNav nav(&image);
  for (int32_t y = 0; y < h; ++y) std::fill_n(nav.Row(y), w, colour);
  return image;
}

// Three set-ups run on one manager: with given paper, with none, and with the grain unavailable.
// The values differ from one another so that a mix-up between fields would show.
TEST(NewPainting, OneFreshPaintLayerTheBuiltInGrainAndThePapersValues) {
  GrainResources grain;
  ScopedGrain scopedGrain(&grain);
  FakeCanvasView canvas(120, 90);
  CLayerManager m;
  m.SetCanvas(&canvas);
  PaperSettings paper;
  // The top byte is 0 here and 0xFF in the colour read back below, so the manager must make the
  // paper colour opaque itself.
  paper.colour = 0x00ABCDEFu;
  // Opacity goes in as a byte and comes out as a fraction: 102 / 255 = 0.4.
  paper.opacity = 102;
  paper.depth = 0.8f;
  paper.scale = 0.3f;
  paper.shine = 0.45f;
  CProjectInfo painting(120, 90, gCString(), gCString(), &paper);
  ASSERT_EQ(m.SetUpNewPainting(&painting), 0u);
  ASSERT_EQ(m.GetLayerCount(), 1);
  auto* first = dynamic_cast<CLayer*>(m.GetLayer(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetType(), kLayerPaint);
  EXPECT_EQ(first->GetSize(), (IPoint{120, 90}));
  EXPECT_EQ(first->GetFresh(), 1u);
  EXPECT_TRUE(first->GetName().IsEmpty());
  EXPECT_FLOAT_EQ(first->GetPaperDepth(), 0.8f);
  EXPECT_FLOAT_EQ(first->GetPaperScale(), 0.3f);
  EXPECT_EQ(m.GetCurrentIndex(), 0);
  ASSERT_NE(m.GetScratchLayer(), nullptr);
  EXPECT_EQ(m.GetScratchLayer()->GetSize(), (IPoint{120, 90}));
  EXPECT_EQ(m.GetPaperColour(), 0xFFABCDEFu);
  EXPECT_FLOAT_EQ(m.GetPaperOpacity(), 0.4f);
  EXPECT_FLOAT_EQ(m.GetPaperShine(), 0.45f);
  ASSERT_NE(m.GetPaperImage(), nullptr);
  EXPECT_EQ(m.GetPaperImage()->GetWidth(), 16) << "grain image 80";
  ASSERT_NE(paper.canvasImage, nullptr) << "the default record stays in the paper";
  EXPECT_FLOAT_EQ(paper.canvasImage->scaleSlider, 0.5f);
  EXPECT_EQ(paper.canvasImage->image, nullptr);
  // Without paper of its own the painting takes the process-wide default.
  CProjectInfo plain(64, 32, gCString(), gCString(), nullptr);
  ASSERT_EQ(m.SetUpNewPainting(&plain), 0u);
  EXPECT_FLOAT_EQ(m.GetPaperShine(), DefaultPaperSettings()->shine);
  EXPECT_EQ(m.GetLayer(0)->GetSize(), (IPoint{64, 32}));
  // When grain 80 cannot be loaded the paper image stays as it was.
  const CImage8* before = m.GetPaperImage();
  // Only the loader changes between the two calls, so the paper image can be compared by pointer.
  // The call still succeeds: a missing grain is no error for a new painting.
  grain.available = false;
  ASSERT_EQ(m.SetUpNewPainting(&plain), 0u);
  EXPECT_EQ(m.GetPaperImage(), before);
}

// Three layers of 50 by 40 are to be replaced by one of 70 by 60. While any allocation in that
// fails, the status is out of memory, and the same layer objects and the same scratch layer must
// remain, compared by pointer.
TEST(NewPainting, AFailedAllocationKeepsTheOldStack) {
  GrainResources grain;
  ScopedGrain scopedGrain(&grain);
  FakeCanvasView canvas(50, 40);
  CLayerManager m;
  m.SetCanvas(&canvas);
  CProjectInfo painting(50, 40, gCString(), gCString(), nullptr);
  ASSERT_EQ(m.SetUpNewPainting(&painting), 0u);
  ASSERT_EQ(m.AddLayer(1, 0, 0, 1, 0), 0u);
  ASSERT_EQ(m.AddLayer(1, 0, 0, 2, 0), 0u);
  bool sawFailure = false;
  // n picks the failure point. A failed pass leaves the stack unchanged, so the next pass starts
  // from the same state and gets further; the first success ends the loop.
  for (uint64_t n = 1; n < 400; ++n) {
    // The pointers are gathered, and the new painting built, before the guard exists, so that
    // their own allocations are not the ones made to fail.
    std::vector<CLayerBase*> old;
    for (int32_t i = 0; i < m.GetLayerCount(); ++i) old.push_back(m.GetLayer(i));
    CLayer* oldScratch = m.GetScratchLayer();
    CProjectInfo bigger(70, 60, gCString(), gCString(), nullptr);
    gCStatus status;
    {
      // The inner braces limit the guard to this one call. Otherwise the checks below, which may
      // allocate, would run under it.
      ScopedAllocFailure fail(n, true);
      status = m.SetUpNewPainting(&bigger);
    }
    if (status == 0) {
      EXPECT_EQ(m.GetLayerCount(), 1);
      EXPECT_EQ(m.GetLayer(0)->GetSize(), (IPoint{70, 60}));
      break;
    }
    sawFailure = true;
    EXPECT_EQ(status, kStatusNoMemory) << n;
    ASSERT_EQ(m.GetLayerCount(), static_cast<int32_t>(old.size())) << n;
    for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(m.GetLayer(static_cast<int32_t>(i)), old[i]);
    EXPECT_EQ(m.GetScratchLayer(), oldScratch);
  }
  // Without this the test would pass with nothing tested if the very first attempt succeeded.
  EXPECT_TRUE(sawFailure);
}

// Bounds of four times -1 mean that the layer holds no paint.
struct PlacementCase {
  uint32_t mode;
  IRect bounds;  // of the placed paint
};

// A 100 by 50 image goes into a 200 by 200 layer. Mode 0 stretches it over everything. Mode 1
// keeps the proportions: scale 2 gives 200 by 100, centred at y 50 to 150. Mode 3 keeps the size:
// (200 - 100) / 2 = 50 and (200 - 50) / 2 = 75. Mode 7 places nothing, yet succeeds and still
// empties the layer.
TEST(PlaceImage, ModesPlaceAWideImageIntoASquareLayer) {
  RecordingTarget ui;
  ScopedTargets targets(&ui, nullptr);
  FakeCanvasView canvas(200, 200);
  const PlacementCase cases[] = {{0, {0, 0, 200, 200}}, {1, {0, 50, 200, 150}},
                                 {2, {0, 0, 200, 200}}, {3, {50, 75, 150, 125}},
                                 {4, {0, 0, 200, 200}}, {7, {-1, -1, -1, -1}}};
  // Left half red, right half blue, so mode 2's cut shows.
  CImage image = SolidImage(100, 50, 0xFFFF0000u);
  {
    // The braces end the navigator before the image is handed to the manager.
    CImNav nav(&image);
    for (int32_t y = 0; y < 50; ++y) std::fill_n(nav.Row(y) + 50, 50, 0xFF0000FFu);
  }
  for (const PlacementCase& c : cases) {
    CLayerManager m;
    m.SetCanvas(&canvas);
    BuildList(m, "p");
    auto* layer = static_cast<CLayer*>(m.GetLayer(0));
    // Old paint in the corner shows whether placing clears the layer first: left in place, it
    // would pull mode 3's bounds out to 0, 0.
    PaintRect(layer, {0, 0, 4, 4}, PaintCell{0xFF00FF00u, 9, 0, 0});
    // Hidden on purpose: placing an image must make the layer visible again.
    layer->SetVisible(0);
    ASSERT_EQ(m.PlaceImageInLayer(&image, c.mode, 0), 0u) << c.mode;
    EXPECT_EQ(layer->Cells().GetPaintBounds(nullptr), c.bounds) << c.mode;
    EXPECT_EQ(layer->GetVisible(), 1u);
    EXPECT_EQ(ui.messages.back(), kMsgLayersAboutToChange);
    // Filling the square takes scale 4, so 400 by 200 with 100 columns cut from each side. Column
    // 20 then comes from source column 30, which is red, and column 180 from 70, which is blue. A
    // cut on the right alone would put source column 45, red, at 180.
    if (c.mode == 2) {
      EXPECT_EQ(layer->Cells().PeekCell(20, 100)->colour, 0xFFFF0000u);
      EXPECT_EQ(layer->Cells().PeekCell(180, 100)->colour, 0xFF0000FFu);
    }
  }
}

TEST(PlaceImage, AnImageOfTheLayersSizeIsCopiedWhateverTheMode) {
  FakeCanvasView canvas(20, 10);
  CLayerManager m;
  m.SetCanvas(&canvas);
  BuildList(m, "p");
  auto* layer = static_cast<CLayer*>(m.GetLayer(0));
  PaintRect(layer, {0, 0, 20, 10}, PaintCell{0xFF00FF00u, 9, 0, 0});
  CImage image = SolidImage(20, 10, 0xFF123456u);
  {
    CImNav nav(&image);
    // One clear pixel over green paint tells copying from blending: a blend would leave the green
    // there, a copy makes the cell clear.
    nav.Row(3)[4] = 0x00000000u;
  }
  ASSERT_EQ(m.PlaceImageInLayer(&image, 1, 0), 0u);
  EXPECT_EQ(layer->Cells().PeekCell(0, 0)->colour, 0xFF123456u);
  EXPECT_EQ(layer->Cells().PeekCell(4, 3)->colour >> 24, 0u) << "not left as it was";
}

// Covers a layer of the wrong type, a locked layer and images with nothing in them. The first two
// give an error status; the last succeeds without painting.
TEST(PlaceImage, RefusalsAndThingsThatAreNotThere) {
  RecordingTarget ui;
  // An unusual value, so that a returned 77 can be recognised as the target's answer passed on for
  // the locked layer.
  ui.answer = 77;
  ScopedTargets targets(&ui, nullptr);
  PlainContentHost content;
  ScopedContentHost scopedContent(&content);
  FakeCanvasView canvas(30, 30);
  CLayerManager m;
  m.SetCanvas(&canvas);
  BuildList(m, "p");
  // The added text layer becomes the current one, which is why the next two calls are refused
  // until layer 0 is made current.
  ASSERT_EQ(m.AddLayer(1, 0, kLayerText, 1, 0), 0u);
  CImage image = SolidImage(5, 5, 0xFF808080u);
  EXPECT_EQ(m.PlaceImageInLayer(&image, 0, 0), kStatusBadParameter) << "a text layer";
  EXPECT_EQ(m.PaintTracingImage(&image, 0, 1.0f, nullptr), kStatusBadParameter);
  ASSERT_EQ(m.SetCurrentLayer(0), 0u);
  CLayer* paint = static_cast<CLayer*>(m.GetLayer(0));
  paint->SetPaintLocked(1);
  EXPECT_EQ(m.PlaceImageInLayer(&image, 0, 0), 77u);
  EXPECT_EQ(m.PaintTracingImage(&image, 0, 1.0f, nullptr), 77u);
  EXPECT_TRUE(paint->IsEmpty());
  paint->SetPaintLocked(0);
  // Set so that the change can be seen: even an image without pixels takes the fresh mark off the
  // layer.
  paint->SetFresh(1);
  CImage empty;
  EXPECT_EQ(m.PlaceImageInLayer(&empty, 0, 0), 0u) << "a side of 0 is no image";
  EXPECT_EQ(paint->GetFresh(), 0u);
  EXPECT_EQ(m.PlaceImageInLayer(nullptr, 0, 0), 0u);
  EXPECT_TRUE(paint->IsEmpty());
}

// Each case sets the paper and canvas image to known offsets, resizes, and expects both to move by
// the same amount and both sliders to change alike.
TEST(CanvasReshape, ResizeMovesThePaperAndCanvasImageAndRescalesTheirSliders) {
  struct Case {
    IPoint from, to;
    uint32_t mode;
    IPoint offset;
    float slider, wantSlider;
    FPoint wantMove;
  };
  // In these rows wantMove equals offset + (from - to) / 2. For the first, 100 + (800 - 1000) / 2
  // = 0; for the second, (800 - 400) / 2 = 200; for the third, (400 - 1600) / 2 = -600.
  const Case cases[] = {
      {{800, 600}, {1000, 600}, 0, {100, 0}, 0.5f, 0.5f, {0.0f, 0.0f}},
      {{800, 600}, {400, 300}, 1, {0, 0}, 0.5f, 0.0f, {200.0f, 150.0f}},
      {{400, 300}, {1600, 1200}, 1, {0, 0}, 0.5f, 1.0f, {-600.0f, -450.0f}},
  };
  for (const Case& c : cases) {
    FakeCanvasView canvas(c.from.x, c.from.y);
    CLayerManager m;
    m.SetCanvas(&canvas);
    BuildList(m, "pepo");
    ASSERT_EQ(m.SizeScratchLayer(c.from.x, c.from.y), 0u);
    PaperSettings paper;
    paper.scale = c.slider;
    CanvasImageRecord canvasImage{nullptr, c.slider, 10.0f, 20.0f, 1.0f};
    paper.canvasImage = &canvasImage;
    ASSERT_EQ(m.AccessPaperSettings(&paper, 1), 0u);
    // Offsets that do not start at 0 show that the move is added to what was there and does not
    // replace it.
    m.SetPaperOffset({1.0f, 2.0f});
    // The canvas already has its new size when the layers are resized, so the old size has to be
    // passed separately.
    canvas.width = c.to.x;
    canvas.height = c.to.y;
    CellResizeRequest request{c.to.x, c.to.y, c.mode, c.offset, 0};
    ASSERT_EQ(m.ResizeLayers(&request, &c.from), 0u);
    EXPECT_EQ(m.GetPaperOffset().x, 1.0f + c.wantMove.x);
    EXPECT_EQ(m.GetPaperOffset().y, 2.0f + c.wantMove.y);
    EXPECT_EQ(m.GetCanvasImage().offsetX, 10.0f + c.wantMove.x);
    EXPECT_NEAR(m.GetPaperScale(), c.wantSlider, 1e-6f);
    EXPECT_NEAR(m.GetCanvasImage().scaleSlider, c.wantSlider, 1e-6f);
    // The size must change for all entries of the list, group markers included.
    for (int32_t i = 0; i < m.GetLayerCount(); ++i) EXPECT_EQ(m.GetLayer(i)->GetSize(), c.to);
    EXPECT_EQ(m.GetScratchLayer()->GetSize(), c.to);
  }
}

TEST(CanvasReshape, TheScratchLayerOfTheRightSizeIsKeptAndEmptied) {
  CLayerManager m;
  ASSERT_EQ(m.SizeScratchLayer(40, 30), 0u);
  CLayer* scratch = m.GetScratchLayer();
  PaintRect(scratch, {0, 0, 5, 5}, PaintCell{0xFF000000u, 1, 0, 0});
  ASSERT_EQ(m.SizeScratchLayer(40, 30), 0u);
  EXPECT_EQ(m.GetScratchLayer(), scratch);
  EXPECT_TRUE(scratch->IsEmpty());
  // 30 by 40 has as many pixels as 40 by 30, so comparing areas would wrongly keep the old layer.
  ASSERT_EQ(m.SizeScratchLayer(30, 40), 0u);
  EXPECT_EQ(m.GetScratchLayer()->GetSize(), (IPoint{30, 40}));
}

// Five painted layers, one of them paged; a resize or turn that runs out of memory anywhere
// changes no layer's cells, no paper and no scratch layer (a paged layer may be left resident).
TEST(CanvasReshape, AnAllocationFailureChangesNothing) {
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "resize" : "quarter turn");
    FakeCanvasView canvas(300, 140);
    CLayerManager m;
    m.SetCanvas(&canvas);
    BuildList(m, "ppppp");
    for (int32_t i = 0; i < 5; ++i) {
      PaintRect(static_cast<CLayer*>(m.GetLayer(i)), {i * 10, 5, i * 10 + 150, 100},
                PaintCell{0xFF000000u | static_cast<uint32_t>(i * 40), 7, 0, 0});
    }
    // One layer is paged out so that reshaping has to deal with stored cells as well as resident
    // ones.
    ASSERT_EQ(m.GetLayer(3)->PageOut(), 0u);
    ASSERT_EQ(m.SizeScratchLayer(300, 140), 0u);
    m.SetPaperOffset({3.0f, 4.0f});
    const CLayer* scratch = m.GetScratchLayer();
    bool sawFailure = false;
    for (uint64_t n = 1; n < 2000; ++n) {
      gCStatus status;
      {
        ScopedAllocFailure fail(n, true);
        if (kind == 0) {
          const CellResizeRequest request{260, 180, 0, {20, 30}, 0};
          const IPoint old{300, 140};
          status = m.ResizeLayers(&request, &old);
        } else {
          // The turn takes no size argument, so the canvas is given its turned size first. A
          // failed attempt puts 300 by 140 back before the next one.
          canvas.width = 140;
          canvas.height = 300;
          status = m.RotateLayersQuarter(1);
        }
      }
      if (status == 0) break;
      sawFailure = true;
      canvas.width = 300;
      canvas.height = 140;
      // Out of memory, or a page file that could not be made for want of it.
      EXPECT_TRUE(status == kStatusNoMemory || status == kStatusOpenFailed ||
                  status == kStatusCreateFailed)
          << status << " at " << n;
      for (int32_t i = 0; i < 5; ++i) {
        auto* layer = static_cast<CLayer*>(m.GetLayer(i));
        ASSERT_EQ(layer->GetSize(), (IPoint{300, 140})) << "layer " << i << " at " << n;
        // Cells can be compared only while resident. Layer 3 is paged out again afterwards so that
        // each attempt meets the same mix.
        ASSERT_EQ(layer->PageIn(), 0u);
        EXPECT_EQ(layer->Cells().GetPaintBounds(nullptr), (IRect{i * 10, 5, i * 10 + 150, 100}));
        if (i == 3) {
          ASSERT_EQ(layer->PageOut(), 0u);
        }
      }
      EXPECT_EQ(m.GetPaperOffset().x, 3.0f);
      ASSERT_EQ(m.GetScratchLayer(), scratch);
      EXPECT_EQ(scratch->GetSize(), (IPoint{300, 140}));
    }
    EXPECT_TRUE(sawFailure);
    const IPoint want = kind == 0 ? IPoint{260, 180} : IPoint{140, 300};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(m.GetLayer(i)->GetSize(), want);
    EXPECT_EQ(m.GetScratchLayer()->GetSize(), want);
    auto* first = static_cast<CLayer*>(m.GetLayer(0));
    // Layer 0 was painted at {0, 5, 150, 100}. The resize adds the offset {20, 30}. The quarter
    // turn maps x to 140 - y and y to x, so the x range becomes 140 - 100 = 40 to 140 - 5 = 135.
    const IRect moved = kind == 0 ? IRect{20, 35, 170, 130} : IRect{40, 0, 135, 150};
    EXPECT_EQ(first->Cells().GetPaintBounds(nullptr), moved);
  }
}

TEST(CanvasReshape, APagedLayerIsReshapedAndStaysPaged) {
  FakeCanvasView canvas(200, 100);
  CLayerManager m;
  m.SetCanvas(&canvas);
  BuildList(m, "pp");
  auto* paged = static_cast<CLayer*>(m.GetLayer(1));
  PaintRect(paged, {0, 0, 10, 20}, PaintCell{0xFF445566u, 3, 0, 0});
  ASSERT_EQ(paged->PageOut(), 0u);
  canvas.width = 100;
  canvas.height = 200;
  ASSERT_EQ(m.RotateLayersQuarter(1), 0u);
  // Must be asked before PageIn below, which makes the layer resident whatever the turn did.
  EXPECT_FALSE(paged->IsResident());
  EXPECT_EQ(paged->GetSize(), (IPoint{100, 200}));
  ASSERT_EQ(paged->PageIn(), 0u);
  // From {0, 0, 10, 20} on a canvas 100 high, the turn gives x from 100 - 20 = 80 to 100 and y
  // from 0 to 10. The half turn below then mirrors both axes within 100 by 200, giving {0, 190,
  // 20, 200}.
  EXPECT_EQ(paged->Cells().GetPaintBounds(nullptr), (IRect{80, 0, 100, 10}));
  ASSERT_EQ(m.RotateLayersHalf(), 0u);
  EXPECT_EQ(paged->Cells().GetPaintBounds(nullptr), (IRect{0, 190, 20, 200}));
}

}  // namespace
