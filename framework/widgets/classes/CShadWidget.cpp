/*
 * Draws a shadow from two one-dimensional weight tables instead of a stored picture: a pixel's
 * alpha is the opacity times its column weight times its row weight. Setters and chunk loading go
 * through Changed, which marks the tables stale, and DrawContent calls BuildShadow before it
 * blends when they are. The tables keep the size of their last build, so a new widget size takes
 * effect only once dirty_ is raised again.
 */
#include "framework/widgets/classes/CShadWidget.h"

#include <cmath>
#include <iterator>

#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/WidgetDataBlock.h"

namespace {

using P = WidgetChunkPayload;

constexpr WidgetChunkSpec kShadWidgetChunks[] = {
    {WidgetTag("swst"), P::kI32, u"ShadWidget swst."},
    {WidgetTag("swsb"), P::kI32, u"ShadWidget swsb."},
    {WidgetTag("swsl"), P::kI32, u"ShadWidget swsl."},
    {WidgetTag("swsr"), P::kI32, u"ShadWidget swsr."},
    {WidgetTag("swrd"), P::kFloat, u"ShadWidget swrd."},
};

// A bell curve of height 1 at t = 0. The fades run t up to about 3.5, where it is down to 0.002,
// so the outer edge ends without a visible step.
float Gauss(float t) { return std::exp(-(t * t) / 2.0f); }

// The weights along one axis of n entries, fading towards the low end, the high end or both.
void FillWeights(float* x, int32_t n, bool low, bool high, float radius) {
  for (int32_t i = 0; i < n; ++i) x[i] = 1.0f;
  if (!low && !high) return;
  // A negative radius, the default, stretches the fade over the whole axis, whatever its length.
  if (radius < 0.0f) {
    // A single entry has no length to fade over: it weighs 1.0 rather than 3.5 / 0.
    if (n == 1) return;
    const float f = 3.5f / static_cast<float>(n - 1);
    for (int32_t i = 0; i < n; ++i) {
      const auto fi = static_cast<float>(i);
      if (low && high) {
        // With both ends fading, t runs from -3.5 to 3.5 and peaks in the middle: n = 5 gives f =
        // 0.875 and weights of about 0.002, 0.22, 1, 0.22, 0.002.
        x[i] = Gauss(2.0f * f * fi - 3.5f);
      } else if (high) {
        x[i] = Gauss(f * fi);
      } else {
        x[n - 1 - i] = Gauss(f * fi);
      }
    }
    return;
  }
  const float r = 3.5f * radius;
  // The floor of 0.5 keeps a radius of 0 from dividing by zero; m is then 0 as well, so the
  // weights stay 1 and the edge is hard.
  const float f = 3.5f / std::fmax(r, 0.5f);
  // Two fades get half the axis each, rounded up. For n = 5 both may reach the middle entry, and
  // both write 1 there, so their order does not matter.
  const float span = low && high ? std::ceil(static_cast<float>(n) / 2.0f) : static_cast<float>(n);
  // Taken in float first: a radius far past the widget's size only saturates the count.
  const auto m = static_cast<int32_t>(std::fmin(std::round(r), span));
  // Counts outwards from the inner end of the fade, where the weight is 1. Radius 2 gives r = 7, f
  // = 0.5 and m = 7 on a long enough axis, so the outermost entry gets Gauss(3), about 0.011.
  for (int32_t i = 0; i < m; ++i) {
    const float g = Gauss(f * static_cast<float>(i));
    if (high) x[n - m + i] = g;
    if (low) x[m - 1 - i] = g;
  }
}

}  // namespace

const WidgetChunkTable kShadWidgetChunkTable = {
    kShadWidgetChunks, static_cast<int32_t>(std::size(kShadWidgetChunks)), &kCoWidgetChunkTable};

CShadWidget::CShadWidget() : CCoWidget(kShadWidgetTypeTag) {
  (void)SetColour(0xFF000000u, 0);  // cannot fail
}

CShadWidget::~CShadWidget() = default;

CShadWidget* CShadWidget::CreateByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return CreateLoadedByName<CShadWidget>(name, file, index);
}

gCStatus CShadWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CWidgetDataHolder holder;
  return ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
}

gCStatus CShadWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kShadWidgetChunkTable, tag);
  if (spec == nullptr) return CCoWidget::ReadDataChunk(tag, block, holder);
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  const auto side = [&](uint32_t bit) {
    // Only the word 1 adds the side; any other value removes it.
    return value.word == 1 ? AddSides(bit, 0) : RemoveSides(bit, 0);
  };
  switch (tag) {
    case WidgetTag("swst"):
      return side(kTop);
    case WidgetTag("swsb"):
      return side(kBottom);
    case WidgetTag("swsl"):
      return side(kLeft);
    case WidgetTag("swsr"):
      return side(kRight);
    case WidgetTag("swrd"):
      return SetRadius(value.real, 1);
    default:
      return kStatusOk;
  }
}

// The flag goes up before the invalidation, so a drawing that follows from it already rebuilds the
// tables.
gCStatus CShadWidget::Changed(uint32_t redraw) {
  dirty_ = 1;
  InvalidateContent(redraw);
  return 0;
}

gCStatus CShadWidget::SetSides(uint32_t flags, uint32_t redraw) {
  // Stored unmasked: bits beyond the four sides are kept and returned by GetSides, but BuildShadow
  // does not look at them.
  sides_ = flags;
  return Changed(redraw);
}

gCStatus CShadWidget::AddSides(uint32_t bits, uint32_t redraw) {
  return SetSides(sides_ | bits, redraw);
}

gCStatus CShadWidget::RemoveSides(uint32_t bits, uint32_t redraw) {
  return SetSides(sides_ & ~bits, redraw);
}

gCStatus CShadWidget::SetRadius(float radius, uint32_t redraw) {
  // Negative values pass, since they select the fade over the full axis.
  if (!std::isfinite(radius)) return kStatusBadParameter;
  radius_ = radius;
  return Changed(redraw);
}

gCStatus CShadWidget::BuildShadow() {
  const int32_t w = GetWidth(), h = GetHeight();
  // Returns success with dirty_ still raised; DrawContent relies on that to tell an empty widget
  // from built tables.
  if (w < 1 || h < 1) return 0;
  if (columns_.SetSize(static_cast<uint64_t>(w), 0) == 0 ||
      rows_.SetSize(static_cast<uint64_t>(h), 0) == 0) {
    return kStatusNoMemory;
  }
  FillWeights(columns_.GetData(), w, (sides_ & kLeft) != 0, (sides_ & kRight) != 0, radius_);
  FillWeights(rows_.GetData(), h, (sides_ & kTop) != 0, (sides_ & kBottom) != 0, radius_);
  // Cleared only after both tables are filled, so a failed allocation is tried again at the next
  // drawing.
  dirty_ = 0;
  return 0;
}

// Renders nothing ahead, because DrawContent computes its pixels straight from the tables; it only
// forces them to be rebuilt.
gCStatus CShadWidget::PrepareImage() {
  dirty_ = 1;
  return 0;
}

gCStatus CShadWidget::DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                                  BlendContext& blend) {
  if (opacity == 0) return 0;
  if (dirty_ != 0) {
    if (const gCStatus status = BuildShadow()) return status;
  }
  // Only what the tables cover: an empty widget leaves them unbuilt.
  const IRect area = RectIntersection(local, {0, 0, static_cast<int32_t>(columns_.GetSize()),
                                              static_cast<int32_t>(rows_.GetSize())});
  if (dirty_ != 0 || RectIsEmpty(area)) return 0;
  CImNav nav(image, &area);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const IPoint origin = image->GetOrigin();
  // Taking the image origin off the locked rectangle gives widget coordinates, which are the
  // indices into the weight tables even when only part of the widget is drawn.
  const int32_t left = nav.GetRect().left - origin.x, top = nav.GetRect().top - origin.y;
  // Capped at 255 because the weights do not exceed 1: the product then fits the alpha byte and
  // cannot spill when shifted by 24.
  const float o = static_cast<float>(opacity > 255 ? 255 : opacity);
  const uint32_t rgb = Colour() & 0x00FFFFFFu;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const float rowWeight = o * rows_.GetData()[top + y];
    uint32_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      // Opacity 200 with a row weight of 0.5 and a column weight of 0.5 gives an alpha of 50.
      const auto a = static_cast<uint32_t>(std::round(rowWeight * columns_.GetData()[left + x]));
      CurrentPixelOver(blend, row[x], rgb | a << 24);
    }
  }
  return 0;
}
