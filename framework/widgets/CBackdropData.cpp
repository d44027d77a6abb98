/*
 * Loads a backdrop from its chunked data block. ReadDataChunk handles one chunk at a time: plain
 * values go straight into the backdrop, while resource names, cursor hot spots and the full-screen
 * flag wait in the holder. LoadDataBlock calls LoadResources only after the block was read without
 * error, and that step turns the waiting names into an image, a gradient and cursor widgets. The
 * setters at the end replace the image and gradient and decide whether the old object is deleted.
 */
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/CGradient.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/WidgetFactory.h"

namespace {

using P = WidgetChunkPayload;

// Each tag here also needs a case in ReadDataChunk. A tag listed without one would be read,
// dropped by the default branch and still answer kStatusOk.
constexpr WidgetChunkSpec kBackdropChunks[] = {
    {WidgetTag("colr"), P::kU32, u"Backdrop colr."},
    {WidgetTag("grad"), P::kText, u"Backdrop grad."},
    {WidgetTag("grac"), P::kI32, u"Backdrop grac."},
    {WidgetTag("gran"), P::kFloat, u"Backdrop gran."},
    {WidgetTag("grcx"), P::kFloat, u"Backdrop grcx."},
    {WidgetTag("grcy"), P::kFloat, u"Backdrop grcy."},
    {WidgetTag("grop"), P::kI32, u"Backdrop grop."},
    {WidgetTag("imag"), P::kText, u"Backdrop imag."},
    {WidgetTag("dcur"), P::kText, u"Backdrop dcur."},
    {WidgetTag("curs"), P::kText, u"Backdrop curs."},
    {WidgetTag("fscr"), P::kI32, u"Backdrop fscr."},
    {WidgetTag("whsb"), P::kI32, u"Backdrop whsb."},
};

const WidgetBlockTexts kBackdropBlockTexts = {
    u"Error reading backdrop data block size.", u"Error setting backdrop memfile size",
    u"Error reading backdrop data block.",      u"Error rewinding backdrop data block.",
    u"Error reading backdrop data chunk type.", u"Error parsing backdrop data chunk type.",
    u"Error constructing backdrop hierarchy.",
};

void ReportBackdrop(gCStatus code, const char16_t* text) { ReportError(code, gCString(text)); }

// A coordinate as the C library reads it, truncated toward zero; one that is not finite or
// leaves the i32 range reads as 0.
int32_t HotSpotCoordinate(const gCString& text) {
  const double value = std::strtod(text.ToAnsi().CStr(), nullptr);
  // The limits are open because the cast truncates: -2147483648.5 still becomes -2147483648 and
  // 2147483647.9 becomes 2147483647. Casting anything outside them, or a NaN, would be undefined
  // behaviour. Text without a number gives 0 from strtod.
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return 0;
  return static_cast<int32_t>(value);
}

// "name|x,y": kStatusFailure for an empty text to split, kStatusHandled for a missing separator.
gCStatus ParseCursor(const gCString& text, gCString& name, IPoint& hotSpot) {
  gCString spot;
  // "arrow|4.7,-2" splits into the name "arrow" and the spot "4.7,-2", which the second split
  // turns into the hot spot (4, -2). The hot spot is written only when both splits succeed, but
  // the name may already be set when the second one fails.
  int32_t split = text.SplitAtFirst(name, spot, gCString(u"|"), 0);
  if (split != 0) return split == 1 ? kStatusFailure : kStatusHandled;
  gCString x;
  gCString y;
  split = spot.SplitAtFirst(x, y, gCString(u","), 0);
  if (split != 0) return split == 1 ? kStatusFailure : kStatusHandled;
  hotSpot = {HotSpotCoordinate(x), HotSpotCoordinate(y)};
  return kStatusOk;
}

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

const WidgetChunkTable kBackdropChunkTable = {
    kBackdropChunks, static_cast<int32_t>(std::size(kBackdropChunks)), &kWidgetChunkTable};

gCStatus CBackdrop::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kBackdropChunkTable, tag);
  if (spec == nullptr) return CWidget::ReadDataChunk(tag, block, holder);
  // The cast is unchecked, so a caller must pass a CBWidgetDataHolder, as LoadDataBlock does.
  auto& data = static_cast<CBWidgetDataHolder&>(holder);
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  const uint32_t v = value.word;
  switch (tag) {
    case WidgetTag("colr"):
      colour_ = v;
      break;
    case WidgetTag("grad"):
      return data.gradientName.Assign(value.text);
    case WidgetTag("gran"):
      gradientAngle_ = FiniteOr(value.real, 0.0f);
      break;
    case WidgetTag("grac"):
    case WidgetTag("grcx"):
    case WidgetTag("grcy"):
      // Only the value 1 turns this on; a 2 in the file reads as 0. The fscr chunk follows the
      // same rule, while whsb accepts any nonzero value.
      if (tag == WidgetTag("grac")) radial_ = v == 1 ? 1 : 0;
      if (tag == WidgetTag("grcx")) centreX_ = FiniteOr(value.real, 0.5f);
      if (tag == WidgetTag("grcy")) centreY_ = FiniteOr(value.real, 0.5f);
      // Content is invalidated only while a gradient is set. The gradient named in this block is
      // attached later, by LoadResources.
      if (gradient_ != nullptr) InvalidateContent(0);
      break;
    case WidgetTag("grop"):
      gradientOpacity_ = static_cast<int32_t>(v);
      break;
    case WidgetTag("imag"):
      return data.imageName.Assign(value.text);
    case WidgetTag("dcur"):
      return data.defaultCursor.Assign(value.text);
    case WidgetTag("curs"): {
      gCString name;
      IPoint hotSpot;
      gCStatus status = ParseCursor(value.text, name, hotSpot);
      // The two lists run in parallel: LoadResources pairs name i with hot spot i. A cursor must
      // therefore enter both, or the chunk must fail.
      if (status == 0) status = data.cursorNames.Add(static_cast<gCString&&>(name));
      if (status == 0) status = data.cursorHotSpots.Add(hotSpot);
      if (status != 0) ReportBackdrop(kStatusResourceRead, u"Backdrop curs.");
      return status;
    }
    case WidgetTag("fscr"):
      data.fullScreen = v == 1 ? 1 : 0;
      break;
    case WidgetTag("whsb"):
      SetFrameFlag(v != 0 ? 1 : 0);
      break;
    default:
      break;
  }
  return kStatusOk;
}

gCStatus CBackdrop::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CBWidgetDataHolder holder;
  const gCStatus status = ReadDataBlockAs(*this, stream, recordEnd, holder, kBackdropBlockTexts);
  return status != 0 ? status : LoadResources(holder, stream);
}

// Failures are reported with their own code and text, but the caller gets kStatusResourceRead for
// each of them. Whatever was set before the failing step stays in place.
gCStatus CBackdrop::LoadResources(CBWidgetDataHolder& holder, gCStream* stream) {
  if (!holder.imageName.IsEmpty()) {
    CImage* image = CImage::CreateFromResourceByName(holder.imageName, stream, nullptr);
    if (image == nullptr) {
      ReportBackdrop(kStatusCreateFailed, u"Backdrop image load failed!");
      return kStatusResourceRead;
    }
    SetBackgroundImage(image);
  }
  if (!holder.gradientName.IsEmpty()) {
    CGradient* gradient = CGradient::CreateFromResourceByName(holder.gradientName, stream, nullptr);
    if (gradient == nullptr) {
      ReportBackdrop(kStatusCreateFailed, u"Backdrop gradient load failed!");
      return kStatusResourceRead;
    }
    SetGradient(gradient);
  }
  for (int32_t i = 0; i < holder.cursorNames.Count(); ++i) {
    CWidget* cursor = ConstructWidgetFromRes(holder.cursorNames[i], stream);
    if (cursor == nullptr) {
      ReportBackdrop(kStatusCreateFailed, u"Backdrop cursor create failed!");
      return kStatusResourceRead;
    }
    // Once AddCursor succeeds the list holds the cursor and it must not be deleted here. When it
    // fails nobody else holds the widget, so it is deleted.
    if (AddCursor(cursor, holder.cursorHotSpots[i]) != 0) {
      delete cursor;
      ReportBackdrop(kStatusCreateFailed, u"Backdrop cursor store failed!");
      return kStatusResourceRead;
    }
  }
  // This has to follow the loop, since the search runs over the cursors just added. It compares
  // with each widget's own Name(), not with the resource names in the holder, and the first match
  // wins.
  if (!holder.defaultCursor.IsEmpty() && SelectCursorByName(holder.defaultCursor) != 0) {
    ReportBackdrop(kStatusBadParameter, u"Backdrop default cursor init failed!");
    return kStatusResourceRead;
  }
  // Comes last, so a load that failed on a resource leaves the layout size as it was.
  if (holder.fullScreen != 0) {
    GetLayout()->width = 10000.0f;
    GetLayout()->height = 10000.0f;
  }
  return kStatusOk;
}

// The old image is deleted unless it is pooled, in which case it belongs elsewhere. Setting the
// same image again must not delete it, hence the comparison. Null removes the image.
void CBackdrop::SetBackgroundImage(CImage* image) {
  if (backgroundImage_ != nullptr && backgroundImage_ != image &&
      backgroundImage_->GetPooled() == 0)
    delete backgroundImage_;
  backgroundImage_ = image;
}

// Follows the same ownership rule as SetBackgroundImage.
void CBackdrop::SetGradient(CGradient* gradient) {
  if (gradient_ != nullptr && gradient_ != gradient && gradient_->GetPooled() == 0)
    delete gradient_;
  gradient_ = gradient;
}

// Here any nonzero value means radial, unlike the grac chunk. A centre that is NaN or infinite
// becomes 0.5.
void CBackdrop::SetGradientRadial(uint32_t radial, float centreX, float centreY) {
  radial_ = radial != 0 ? 1 : 0;
  centreX_ = FiniteOr(centreX, 0.5f);
  centreY_ = FiniteOr(centreY, 0.5f);
}
