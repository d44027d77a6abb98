/*
 * Loads a rectangle widget with selectable corners, radius, border and top band from tagged chunks
 * of a stream. LoadDataBlock passes the widget under its own type to the shared block reader, and
 * ReadDataChunk turns one chunk into one setter call. The chunk table gives each tag its payload
 * kind, and tags outside it go on to CCoWidget.
 */
#include <iterator>

#include "framework/core/gCMemFile.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/classes/CRoRectWidget.h"

namespace {

using P = WidgetChunkPayload;

constexpr WidgetChunkSpec kRoRectWidgetChunks[] = {
    {WidgetTag("rrad"), P::kFloat, u"RoRectWidget rrad."},
    {WidgetTag("rbwd"), P::kFloat, u"RoRectWidget rbwd."},
    {WidgetTag("rtbh"), P::kFloat, u"RoRectWidget rtbh."},
    {WidgetTag("rbcl"), P::kU32, u"RoRectWidget rbcl."},
    {WidgetTag("rctl"), P::kI32, u"RoRectWidget rctl."},
    {WidgetTag("rctr"), P::kI32, u"RoRectWidget rctr."},
    {WidgetTag("rcbl"), P::kI32, u"RoRectWidget rcbl."},
    {WidgetTag("rcbr"), P::kI32, u"RoRectWidget rcbr."},
};

}  // namespace

// The link to CCoWidget's table mirrors the fallback in ReadDataChunk; the count is taken from the
// array, so a new row needs no second edit.
const WidgetChunkTable kRoRectWidgetChunkTable = {
    kRoRectWidgetChunks, static_cast<int32_t>(std::size(kRoRectWidgetChunks)),
    &kCoWidgetChunkTable};

CRoRectWidget* CRoRectWidget::Create(uint32_t id, gCStream* file, ResourceIndex* index) {
  return CreateLoadedById<CRoRectWidget>(id, file, index);
}

CRoRectWidget* CRoRectWidget::CreateByName(const gCString& name, gCStream* file,
                                           ResourceIndex* index) {
  return CreateLoadedByName<CRoRectWidget>(name, file, index);
}

gCStatus CRoRectWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kRoRectWidgetChunkTable, tag);
  // The image chunks are not this widget's: its image is its own.
  if (spec == nullptr) return CCoWidget::ReadDataChunk(tag, block, holder);
  WidgetChunkValue value;
  // A non-zero status leaves before any setter runs, so a chunk that cannot be decoded changes
  // nothing.
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  const auto corner = [&](uint32_t flag) {
    // Only the exact word 1 switches a corner on; 0, 2 or -1 all switch it off.
    return value.word == 1 ? AddCorners(flag, 0, 0) : RemoveCorners(flag, 0, 0);
  };
  // Each tag must read the member its table row declares: real for kFloat, word for kU32 and kI32.
  switch (tag) {
    case WidgetTag("rrad"):
      return SetRadius(value.real, 0, 0);
    case WidgetTag("rbwd"):
      return SetBorderWidth(value.real, 0, 0);
    case WidgetTag("rtbh"):
      return SetTopBandHeight(value.real, 0, 0);
    case WidgetTag("rbcl"):
      return SetBorderColour(value.word, 0, 0);
    case WidgetTag("rctl"):
      return corner(kTopLeft);
    case WidgetTag("rctr"):
      return corner(kTopRight);
    case WidgetTag("rcbl"):
      return corner(kBottomLeft);
    case WidgetTag("rcbr"):
      return corner(kBottomRight);
    default:
      return kStatusOk;
  }
}

gCStatus CRoRectWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CWidgetDataHolder holder;
  return ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
}
