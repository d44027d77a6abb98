#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CDynamicRenderer.h"
#include "engine/layers/render/LightCache.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/image/CImage.h"

class BandRowShare;
class CCanvas;
class CanvasCloneSource;
class CImNav;
class CImage8;

// Three floats: a surface normal or a light's direction. x grows to the right, y downward and
// z away from the viewer, so a flat surface faces (0, 0, -1).
struct FVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// The tile renderer: turns the layers' paint cells over the paper into the canvas display
// image, lit by the canvas lighting. The engine owns one for the program's lifetime and hands
// it to the canvas as its renderer. Rows are composited in bands on the worker pool; a band
// done early draws rows another has not reached, and the result never depends on the bands.
class CKV3Renderer : public gCCmdTarget, public CanvasRenderer {
 public:
  // One light of the canvas lighting. Plain data, so the light list copies it as it stands.
  struct Light {
    // The default light: diffuse strength 0x80 from normalise(-50, 50, 50), exponent 32,
    // strength 32.
    Light();
    // The direction is normalised here and the half vector taken from it; `strengthTimes4` 0
    // switches the specular term off.
    Light(uint32_t colour, FVector3 direction, uint32_t exponent, uint32_t strengthTimes4);

    uint32_t DiffuseStrength() const { return colour >> 24; }

    uint32_t colour;      // top byte: the diffuse strength 0..255
    FVector3 halfVector;  // normalise(direction + (0, 0, 1))
    FVector3 direction;   // unit
    uint32_t exponentInt;
    uint32_t strengthInt;  // specular strength x 4; 0: no specular term
    float exponent;
    float strength;  // strengthInt / 4
  };

  // One band's private working rows, kept between renders and only grown.
  struct BandScratch {
    uint32_t bandIndex = 0;
    CImage heights;       // width x 3: a ring of i32 paint heights (rows y - 1, y, y + 1)
    CImage grainHeights;  // width x 3: the same for the paper grain
    CImage surfaceRow;    // width x 1: bits 16-23 surface value, bits 0-7 metallic value
    CImage cloneExtras;   // width x 3: the working rows of a composed clone source
    CMemBlockT<PaintCell> cloneCells;  // two rows of clone source cells, alternating
    LightCache lightCache;             // slopes lit in the band's current render
    // width x 4: the keys of the blends' linear-light row, then its three channels in 16 bits
    CImage linearRows;
    // Some pixel of the band's last render may have sparkled into the glow image.
    bool sparkled = false;

    // At least width x rows. A grow that failed keeps the asked size without pixels, so an
    // image without pixels is grown again whatever size it claims.
    static gCStatus Grow(CImage& image, int32_t width, int32_t rows);
  };

  CKV3Renderer();
  ~CKV3Renderer() override;
  CKV3Renderer(const CKV3Renderer&) = delete;
  CKV3Renderer& operator=(const CKV3Renderer&) = delete;

  // The two standard lights and the light map (image resource kLightMapImageId, shared with
  // the application's pool). Without that resource lighting runs without metallic reflection
  // and without the canvas's curvature. kStatusNoMemory when the light list cannot be had.
  gCStatus SetUp();

  // Appends a copy. kStatusNoMemory with the list as it was when it cannot grow.
  gCStatus AddLight(const Light& light);
  // Replaces the lights with the canvas's two: a bright key light from the upper left toward
  // the viewer, and a weaker glancing one from the right. kStatusNoMemory (no lights then)
  // when the list cannot be had.
  gCStatus InstallDefaultLights();
  const gCArray<Light>& GetLights() const { return lights_; }

  // Renders into `image` (resized to the canvas first): every row with `wholeImage`, else the
  // canvas's dirty rows and, within each, its dirty span. `layerLimit` -1 renders the painting
  // over the paper and the checkerboard, any other negative value the same without the
  // checkerboard; 0 layer 0 alone; 1 .. count - 1 that layer alone (with the layers below when
  // `includeBelow`); count or more every layer without paper. `paperFlag` brings the paper at
  // full opacity in every mode. `sampleOut`, with lighting off, receives two words per row: the
  // first pixel of the row's span, and its metallic value in the top byte. Answers 0, the
  // resize's failure, kStatusNoMemory when a navigator or array cannot be had, or the first
  // failure of any band (the other bands still ran). While the render hold is up nothing is
  // drawn and 0 is answered.
  gCStatus RenderTiles(CImage* image, CCanvas* canvas, uint32_t wholeImage, int32_t paperFlag,
                       int32_t layerLimit, uint32_t* sampleOut, int32_t includeBelow) override;
  int32_t GetLiveLayerIndex() const override { return live_.GetLayerIndex(); }
  void DropLiveBackground() override { live_.DropBackground(); }
  // With the live transform's whole-layer flag.
  gCStatus RenderLiveRegion(CImage* viewImage, CCanvas* canvas, const CRegion& region,
                            int32_t currentLayer, int32_t lastLayer) override {
    return live_.RenderRegionToImage(viewImage, canvas, region, currentLayer, live_.wholeLayer,
                                     lastLayer);
  }

  // One band of rows [firstRow, lastRow] into the locked display image; see RenderTiles. With
  // `share`, the band's rows (scratch.bandIndex) are taken from it, and then any rows the other
  // bands of the share have left.
  gCStatus RenderBand(BandScratch& scratch, CCanvas* canvas, CImNav* display, int32_t firstRow,
                      int32_t lastRow, uint32_t wholeImage, int32_t paperFlag, int32_t layerLimit,
                      uint32_t* sampleOut, int32_t includeBelow, BandRowShare* share = nullptr);

  // One canvas row composed into paint cells: colour of paper (with `withPaper`) and layers,
  // the combined paint height as the amount, the combined surface and metallic values, the wet
  // flag of the topmost layer covering a cell by more than half. Columns firstColumn ..
  // lastColumn; `colourRow`, `heightRow` and `surfaceRow` are the caller's working rows of the
  // same length. `skipLayer` (or -1) is left out. `band` chooses the layers' band rows, so that
  // bands running at once never share one: render bands pass their own, the main thread 0.
  // Answers 0 or a layer's page-in failure.
  gCStatus RenderRowCells(CCanvas* canvas, int32_t row, PaintCell* outCells, int32_t firstColumn,
                          int32_t lastColumn, uint32_t withPaper, int32_t skipLayer,
                          uint32_t* colourRow, int32_t* heightRow, uint32_t* surfaceRow,
                          int32_t band);

  // The clone brush's source under `count` cells of painting row y from column x, shifted by
  // the brush's offset, as its stroke application lays them down on the main thread: an
  // image's pixels, a canvas's current layer, or its composed cells. kStatusNoMemory without
  // working rows, kStatusCreateFailed for an image that cannot be locked, or a layer's
  // page-in failure; cells outside the source are empty.
  gCStatus ReadCloneSourceRow(CanvasCloneSource* source, CCanvas* painting, int32_t x, int32_t y,
                              int32_t count, PaintCell* out);

  // [1, 2, 1] smoothing of the locked source into the locked target of the same size (the two
  // may be one), horizontally, then vertically in place; alpha becomes 255. With `darkSkip` a
  // pixel whose two neighbours are both dark turns black, and an all-dark source answers 0
  // before the vertical pass. Otherwise 1.
  static uint32_t SmoothRow(CImNav& target, const CImNav& source, uint32_t darkSkip);
  // Blooms the canvas's smoothed glow image (half image B) over the display rows [firstRow,
  // lastRow]: every row's dirty span, or whole rows. Pure white stays; alpha never changes.
  // kStatusNoMemory when half image B cannot be locked.
  gCStatus ApplyGlow(CCanvas* canvas, CImNav* displayNav, int32_t firstRow, int32_t lastRow,
                     uint32_t wholeImage);

  // Rows [first, last] in at most `bands` bands (2 or more) of
  // max(ceil((last - first + 1) / bands), minimum) rows, made even; every band after the first
  // starts on an even row, the first ending one row later where needed, so that no two bands
  // share a row of the half-resolution glow image. Each of `bands` workers gets a band, and no
  // band is longer than the work shared out evenly needs. Writes each band's first (x) and
  // last (y) row into `out` (room for `bands`) and answers the count.
  static int32_t SplitBandRows(int32_t first, int32_t last, int32_t bands, int32_t minimum,
                               IPoint* out);

  uint32_t GetRenderHold() const { return renderHold_; }
  void SetRenderHold(uint32_t hold) { renderHold_ = hold; }
  uint32_t GetLighting() const override { return lighting_; }
  void SetLighting(uint32_t on) override { lighting_ = on; }
  // Unlit rows of one colour of paint over flat paper blended once a row, not once a pixel;
  // off only to compare with the per-pixel way.
  uint32_t GetFlatRows() const { return flatRows_; }
  void SetFlatRows(uint32_t on) { flatRows_ = on; }
  // The environment map of metallic reflection; null without one. A map set here is not owned.
  CImage8* GetLightMap() const { return lightMap_; }
  void SetLightMap(CImage8* map);
  int32_t GetBandScratchCount() const { return scratch_.Count(); }
  CDynamicRenderer& GetLiveRenderer() { return live_; }
  CDynamicRenderer* GetLiveView() override { return &live_; }
  // The live transform's offset, in canvas pixels: the point the transform tools turn and
  // scale about. (0, 0) while no transform is held, as the live transform starts and resets.
  FPoint GetTransformPivot() const { return {live_.offsetX, live_.offsetY}; }

 private:
  // At least `count` band scratch records.
  gCStatus GrowScratch(int32_t count);
  // Row y's columns x0 .. x1 widened by the glow margin of a render of dirty spans.
  void WidenByGlowMargin(int32_t y, int32_t& x0, int32_t& x1) const {
    WidenByMargin(glowMargin_, y, x0, x1);
  }
  // The same for a band's own copy of the margin: a band asks for every row, and reading the
  // renderer's shared lines from every worker costs more than the row's test.
  static void WidenByMargin(const IRect& margin, int32_t y, int32_t& x0, int32_t& x1);
  void DropLightMap();

  uint32_t renderHold_ = 0;
  uint32_t lighting_ = 1;
  uint32_t flatRows_ = 1;
  gCArray<Light> lights_;
  uint32_t lightMapOwned_ = 1;
  CImage8* lightMap_ = nullptr;
  gCArray<BandScratch*> scratch_;
  // While a render of dirty spans with lighting runs: the pixels whose sparkles land in the
  // cleared part of the glow image. They are rendered and bloomed again with the dirty spans,
  // so that no sparkle near the dirty area loses its glow.
  IRect glowMargin_;
  // While a lit render runs: the part of glow image A its bands clear, each the glow rows of its
  // own rows, before lighting into them; empty where the tile renderer clears it all itself.
  IRect glowClear_;
  CDynamicRenderer live_;
};
