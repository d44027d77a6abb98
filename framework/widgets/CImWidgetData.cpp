/*
 * Loads an image widget from its data record. LoadDataBlock has the block read into a holder, with
 * ReadDataChunk sorting each chunk it is given, and only then loads the image or list the holder
 * names. The chunk table links to the coloured widget's table, whose chunks are passed on to
 * CCoWidget.
 */
#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/PictureLoading.h"
#include "framework/widgets/WidgetDataBlock.h"

namespace {

using P = WidgetChunkPayload;

constexpr WidgetChunkSpec kImWidgetChunks[] = {
    {WidgetTag("imag"), P::kText, u"ImWidget imag."},
    {WidgetTag("imls"), P::kText, u"ImWidget imls."},
    {WidgetTag("imlx"), P::kI32, u"ImWidget imlx."},
    {WidgetTag("imsh"), P::kI32, u"ImWidget imsh."},
    {WidgetTag("stim"), P::kI32, u"ImWidget stim."},
    {WidgetTag("imcm"), P::kI32, u"ImWidget imcm."},
};

}  // namespace

const WidgetChunkTable kImWidgetChunkTable = {
    kImWidgetChunks, static_cast<int32_t>(std::size(kImWidgetChunks)), &kCoWidgetChunkTable};

CImWidget* CImWidget::Create(uint32_t id, gCStream* file, ResourceIndex* index) {
  return CreateLoadedById<CImWidget>(id, file, index);
}

CImWidget* CImWidget::CreateByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return CreateLoadedByName<CImWidget>(name, file, index);
}

gCStatus CImWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  // Only this class's own tags are handled here; any other tag goes to the base class.
  const WidgetChunkSpec* spec = FindOwnChunk(kImWidgetChunkTable, tag);
  if (spec == nullptr) return CCoWidget::ReadDataChunk(tag, block, holder);
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  // The cast is unchecked: whoever reads a block for this class must supply a CImWidgetDataHolder
  // or a type derived from it, as LoadDataBlock does.
  return pictureloading::Apply(tag, value, static_cast<CImWidgetDataHolder&>(holder));
}

gCStatus CImWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CImWidgetDataHolder holder;
  const gCStatus status = ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
  if (status != 0) return status;
  if (const gCStatus loaded = LoadNamedImages(holder, stream)) return loaded;
  // Sizing comes last because SizeToImage does nothing until an image is set.
  return holder.sizeToImage != 0 ? SizeToImage(0) : kStatusOk;
}

gCStatus CImWidget::LoadNamedImages(CImWidgetDataHolder& holder, gCStream* stream) {
  static constexpr pictureloading::Texts kTexts = {u"ImWidget image list load failed!",
                                                   u"ImWidget assign image list failed.",
                                                   u"ImWidget change image idx failed.",
                                                   u"ImWidget image load failed!",
                                                   u"ImWidget image load.",
                                                   u"ImWidget assign image failed."};
  // The texts differ from class to class while the loading steps are shared, so the widget passes
  // its own set.
  return pictureloading::Load<CImage, gCImageList>(*this, holder, stream, kTexts);
}
