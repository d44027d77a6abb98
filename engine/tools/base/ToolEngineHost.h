#pragma once
#include <cstdint>
#include <memory>

#include "engine/tools/base/ToolIds.h"
#include "framework/core/CColourValue.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CGaussianPyramid;
class CImageBase;
class CRichTextFontList;
class CTextList;
class CToolBase;
class gCStream;
struct TextureFillDef;

// Scratch that a tool and its symmetry clones share (the smudge's blur planes and blob stamp):
// the copies paint one after another on the main thread, so one set serves them all.
class ToolSharedScratch {
 public:
  virtual ~ToolSharedScratch() = default;
};

// What a tool asks of the engine that owns it: the current colour, the symmetry copies and the
// scale of a painting being loaded. The engine and its symmetry manager sit above the tools, so
// the engine installs its host when it is made; until then the default answers: an opaque
// black colour with no metal, one copy (no symmetry, angles unchanged, turn 0) and load scale
// 1, which is exactly a program without the engine's symmetry or scaled loading.
class ToolEngineHost {
 public:
  virtual ~ToolEngineHost() = default;

  virtual void GetCurrentColour(CColourValue* colour) = 0;
  // 0 to 1.
  virtual float GetMetallicValue() = 0;
  // The tool and its symmetry clones; 1 without symmetry.
  virtual int32_t SymmetryCopyCount() = 0;
  // Which copy lays the next still step; the stepping advances it.
  virtual int32_t SymmetryStillStepTurn() = 0;
  virtual void SetSymmetryStillStepTurn(int32_t turn) = 0;
  // 0 to 3 (3 radial, whose copies are turned and never mirrored); kSymmetryOff without.
  virtual int32_t SymmetryType() = 0;
  // An angle in turns as the copy of that index paints it.
  virtual float MapAngle(uint32_t cloneIndex, float angle) = 0;
  // A point (canvas units) and an angle (turns) as the copy of that index places them; a tool
  // that places its copies itself asks. Without symmetry both stay.
  virtual void MapSymmetryPoint(uint32_t /*cloneIndex*/, float* /*angle*/, FPoint* /*point*/) {}
  // Scale of size-like settings while a painting loads at another scale; 1 otherwise.
  virtual float PaintingLoadScale() = 0;
  // Non-zero when pen samples are smoothed like mouse samples (each averaged with the one
  // before). Off unless the engine says otherwise.
  virtual uint32_t SmoothsPenInput() { return 0; }

  // The scratch of `toolId` and its clones, made by `make` on first use and kept while the
  // host lives; null for an id outside the tool range or when `make` answers null.
  ToolSharedScratch* SharedScratch(uint32_t toolId, ToolSharedScratch* (*make)()) {
    if (toolId < kFirstToolId || toolId > kLastToolId) return nullptr;
    std::unique_ptr<ToolSharedScratch>& slot = scratch_[toolId - kFirstToolId];
    if (!slot) slot.reset(make());
    return slot.get();
  }

  // Whether the layer held a stroke in transit when the first clone finished it. The tool and
  // its symmetry clones finish one after another on one layer, and only the first of them may
  // read the layer before the tiles are freed; the others take its answer from here. Kept by
  // the engine, so two engines (or tests) never share it.
  virtual uint32_t GetCopiesTransitValid() { return copiesTransitValid_; }
  virtual void SetCopiesTransitValid(uint32_t valid) { copiesTransitValid_ = valid; }

  // ---- The fill tool's gradient and texture, which the engine's managers own ----
  // Until the engine installs them there is no gradient and no texture: nothing is written,
  // a record read is skipped and the value reads 1.
  // The current gradient becomes a new one, and is announced.
  virtual void ResetFillGradient() {}
  virtual float GetFillGradientValue() { return 1.0f; }
  // 0 to 1; the changed gradient is announced.
  virtual void SetFillGradientValue(float) {}
  // The current gradient changed in the tool's view of it (reversed); announce it.
  virtual void AnnounceFillGradient() {}
  // Whole records (tag, size, payload) of the current gradient and texture.
  virtual gCStatus WriteFillGradient(gCStream*) { return kStatusOk; }
  virtual gCStatus WriteFillTexture(gCStream*) { return kStatusOk; }
  // Payloads of `size` bytes; kStatusOk when the gradient or the texture (with its pyramid)
  // became current.
  virtual gCStatus ReadFillGradient(gCStream*, uint64_t) { return kStatusFailure; }
  virtual gCStatus ReadFillTexture(gCStream*, uint64_t) { return kStatusFailure; }
  // The current gradient's colour at a position (0 at its start, 1 at its end), read from its
  // end when reversed, as four channels of 0 to 1 (red, green, blue, alpha). False without a
  // gradient: a gradient fill then paints nothing.
  virtual bool GetFillGradientColour(float, uint32_t, float*) { return false; }
  // The current fill texture (32-bit pixels) and its pyramid; null without one, and a texture
  // fill then paints nothing. Read by the fill's bands while they run, so the engine must not
  // change them during a stroke.
  virtual CImageBase* GetFillTexture() { return nullptr; }
  virtual const CGaussianPyramid* GetFillTexturePyramid() { return nullptr; }
  // Replaces the def's image and copy by the encoded image file the stream holds from its
  // position. kStatusInvalidObject without an engine (no texture is made); a file that cannot
  // be decoded answers the decoder's status.
  virtual gCStatus SetFillTexture(TextureFillDef* /*def*/, gCStream* /*file*/) {
    return kStatusInvalidObject;
  }
  // The engine takes the def's texture (its image and copy move out of it) and announces it.
  // Without an engine nothing is taken.
  virtual gCStatus TakeFillTexture(CToolBase* /*sender*/, TextureFillDef* /*def*/) {
    return kStatusOk;
  }

  // ---- The tracing image, which the engine's tracing manager owns ----
  // Its colour (0xAARRGGBB) under a canvas point, which the host takes to the view and rounds;
  // false while no tracing image is shown or it gives no colours, the only answer until the
  // engine installs its host.
  virtual bool SampleTracingColour(float /*canvasX*/, float /*canvasY*/, uint32_t* /*colour*/) {
    return false;
  }

  // ---- The text tool's font choices ----
  // The engine's list of installed font families; null before the engine exists, and the text
  // tool then has no font to offer.
  virtual CRichTextFontList* GetFontList() { return nullptr; }
  // Refills that list from the installed families; kStatusInvalidObject without a list.
  virtual gCStatus RefillFontList();
  // The shared resource lists of the application's pools (null when a list cannot be had).
  virtual CTextList* GetTextList(uint32_t id);
  virtual void LoadImageList(uint32_t id);
  // The engine's current tool; 0 while no engine says, and the text tool then takes the style
  // messages the layer manager hands it.
  virtual uint32_t GetCurrentToolId() { return 0; }

 private:
  uint32_t copiesTransitValid_ = 0;
  std::unique_ptr<ToolSharedScratch> scratch_[kLastToolId - kFirstToolId + 1];
};

inline constexpr int32_t kSymmetryOff = -1;
inline constexpr int32_t kSymmetryRadial = 3;

// The host that answers before the engine exists.
ToolEngineHost* DefaultToolEngineHost();
// Main thread only. Null puts the default back.
void SetToolEngineHost(ToolEngineHost* host);
// Never null.
ToolEngineHost* GetToolEngineHost();
