/*
 * Paints a widget in two flat colours, one for a set of frame rectangles and one for the rest of
 * its area. fill_ and frame_ hold the two parts, and AddFrameRect and RemoveFrameRect move a
 * rectangle from one to the other. PrepareImage rebuilds fill_ from the widget's current size, and
 * DrawContent sends both regions through Paint. The frame colour comes from the frcl chunk or from
 * SetFrameColour.
 */
#include "framework/widgets/classes/CFrameWidget.h"

#include <iterator>

#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/WidgetDataBlock.h"

namespace {

constexpr WidgetChunkSpec kFrameWidgetChunks[] = {
    {WidgetTag("frcl"), WidgetChunkPayload::kU32, u"FrameWidget frcl."},
};

// The colour with its alpha scaled by the opacity, or opaque.
uint32_t AtOpacity(uint32_t colour, uint32_t opacity, bool opaque) {
  // Dropping the low colour byte first leaves 24 bits, so the product with at most 256 fits in 32
  // bits. Alpha 128 at opacity 127 gives 128 * 128 >> 8 = 64, and opacity 255 leaves the alpha
  // unchanged.
  const uint32_t alpha =
      opaque ? 255u : ((colour >> 8) * ((opacity > 255 ? 255 : opacity) + 1)) >> 24;
  return (colour & 0x00FFFFFFu) | alpha << 24;
}

}  // namespace

const WidgetChunkTable kFrameWidgetChunkTable = {
    kFrameWidgetChunks, static_cast<int32_t>(std::size(kFrameWidgetChunks)), &kCoWidgetChunkTable};

CFrameWidget::CFrameWidget() : CCoWidget(kFrameWidgetTypeTag) {}

CFrameWidget::~CFrameWidget() = default;

CFrameWidget* CFrameWidget::CreateByName(const gCString& name, gCStream* file,
                                         ResourceIndex* index) {
  return CreateLoadedByName<CFrameWidget>(name, file, index);
}

gCStatus CFrameWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CWidgetDataHolder holder;
  // The template binds the reader to the static type of *this, so each chunk reaches this class's
  // ReadDataChunk first.
  return ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
}

gCStatus CFrameWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  // Only this class's own table is searched. FindChunk would also match inherited tags, and their
  // values would then land in frameColour_.
  const WidgetChunkSpec* spec = FindOwnChunk(kFrameWidgetChunkTable, tag);
  if (spec == nullptr) return CCoWidget::ReadDataChunk(tag, block, holder);
  WidgetChunkValue value;
  const gCStatus status = ReadChunkValue(*spec, block, value);
  // Kept also from a short read, as stored files expect.
  frameColour_ = value.word;
  return status;
}

gCStatus CFrameWidget::Paint(const CRegion& region, uint32_t colour, const IRect& clip,
                             CImage* image, BlendContext& blend) {
  if (colour >> 24 == 0) return 0;
  for (const IRect& rect : region) {
    const IRect area = RectIntersection(rect, clip);
    if (RectIsEmpty(area)) continue;
    CImNav nav(image, &area);
    if (!nav.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      uint32_t* row = nav.Row(y);
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        // An opaque colour simply replaces the pixel, so only alphas 1 to 254 need the blend.
        if (colour >> 24 == 255) {
          row[x] = colour;
        } else {
          CurrentPixelOver(blend, row[x], colour);
        }
      }
    }
  }
  return 0;
}

gCStatus CFrameWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                   BlendContext& blend) {
  if (opacity == 0) return 0;
  const bool opaque = GetOpaqueBlit() != 0;
  if (const gCStatus status =
          Paint(fill_, AtOpacity(Colour(), opacity, opaque), local, image, blend)) {
    return status;
  }
  return Paint(frame_, AtOpacity(frameColour_, opacity, opaque), local, image, blend);
}

gCStatus CFrameWidget::PrepareImage() {
  fill_.Clear();
  if (const gCStatus status = fill_.AddRect({0, 0, GetWidth(), GetHeight()})) return status;
  if (resetOnPrepare_ != 0) {
    frame_.Clear();
    return 0;
  }
  // Frame rectangles that survive the layout are cut out of the new full-size fill, or both
  // colours would be painted there.
  for (const IRect& rect : frame_) {
    if (const gCStatus status = fill_.Subtract(rect)) return status;
  }
  return 0;
}

gCStatus CFrameWidget::SetFrameColour(uint32_t colour, uint32_t redraw) {
  frameColour_ = colour;
  InvalidateContent(redraw);
  return 0;
}

uint32_t& CFrameWidget::GetFrameColour(uint32_t& out) const {
  out = frameColour_;
  return out;
}

gCStatus CFrameWidget::AddFrameRect(const IRect& rect, uint32_t redraw) {
  // Taking the rectangle out of fill_ first keeps the regions from overlapping even if the second
  // step fails. RemoveFrameRect works the same way in the other direction.
  if (const gCStatus status = fill_.Subtract(rect)) return status;
  if (const gCStatus status = frame_.AddRect(rect)) return status;
  InvalidateLocalRect(rect, redraw);
  return 0;
}

gCStatus CFrameWidget::RemoveFrameRect(const IRect& rect, uint32_t redraw) {
  if (const gCStatus status = frame_.Subtract(rect)) return status;
  if (const gCStatus status = fill_.AddRect(rect)) return status;
  InvalidateLocalRect(rect, redraw);
  return 0;
}

gCStatus CFrameWidget::ClearFrame(uint32_t redraw) {
  fill_.Clear();
  if (const gCStatus status = fill_.AddRect({0, 0, GetWidth(), GetHeight()})) return status;
  frame_.Clear();
  InvalidateContent(redraw);
  return 0;
}
