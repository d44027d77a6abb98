/*
 * Loads a mask widget from its data record in two stages. ReadDataBlockAs first collects the
 * chunks into a holder, with ReadDataChunk storing the mask widget's own and passing other tags to
 * the coloured widget. Then pictureloading::Load uses the filled holder to load the list and mask
 * and give them to the widget.
 */
#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/PictureLoading.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/classes/CMaskWidget.h"

namespace {

using P = WidgetChunkPayload;

// Each row ties a tag to its payload type and error text. A tag without a row here is treated as
// one of the coloured widget's.
constexpr WidgetChunkSpec kMaskWidgetChunks[] = {
    {WidgetTag("imag"), P::kText, u"MaskWidget imag."},
    {WidgetTag("imls"), P::kText, u"MaskWidget imls."},
    {WidgetTag("imlx"), P::kI32, u"MaskWidget imlx."},
    {WidgetTag("imsh"), P::kI32, u"MaskWidget imsh."},
    {WidgetTag("stim"), P::kI32, u"MaskWidget stim."},
    {WidgetTag("imcm"), P::kI32, u"ImWidget imcm."},
};

}  // namespace

// The last member links to the coloured widget's table, which holds the inherited chunks.
const WidgetChunkTable kMaskWidgetChunkTable = {
    kMaskWidgetChunks, static_cast<int32_t>(std::size(kMaskWidgetChunks)), &kCoWidgetChunkTable};

CMaskWidget* CMaskWidget::Create(uint32_t id, gCStream* file, ResourceIndex* index) {
  return CreateLoadedById<CMaskWidget>(id, file, index);
}

CMaskWidget* CMaskWidget::CreateByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return CreateLoadedByName<CMaskWidget>(name, file, index);
}

gCStatus CMaskWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kMaskWidgetChunkTable, tag);
  if (spec == nullptr) return CCoWidget::ReadDataChunk(tag, block, holder);
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  // The cast is unchecked: the holder must be a CMaskWidgetDataHolder, like the one LoadDataBlock
  // creates.
  return pictureloading::Apply(tag, value, static_cast<CMaskWidgetDataHolder&>(holder));
}

gCStatus CMaskWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CMaskWidgetDataHolder holder;
  const gCStatus status = ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
  if (status != 0) return status;
  static constexpr pictureloading::Texts kTexts = {u"MaskWidget image list load failed!",
                                                   u"MaskWidget assign image list failed.",
                                                   u"MaskWidget change image idx failed.",
                                                   u"MaskWidget image load failed!",
                                                   u"MaskWidget image load.",
                                                   u"MaskWidget assign image failed."};
  if (const gCStatus loaded =
          pictureloading::Load<CImage8, gCImageList8>(*this, holder, stream, kTexts)) {
    return loaded;
  }
  // Sizing comes last because SizeToImage does nothing until a mask is set. No redraw is asked for
  // while loading.
  return holder.sizeToImage != 0 ? SizeToImage(0) : kStatusOk;
}
