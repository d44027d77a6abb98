#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/CImWidget.h"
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

// The application's image pool.
constexpr int32_t kImagePool = 1;

void Report(gCStatus code, const char16_t* text) { ReportError(code, gCString(text)); }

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
  const WidgetChunkSpec* spec = FindOwnChunk(kImWidgetChunkTable, tag);
  if (spec == nullptr) return CCoWidget::ReadDataChunk(tag, block, holder);
  auto& data = static_cast<CImWidgetDataHolder&>(holder);
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  const uint32_t on = value.word == 1 ? 1u : 0u;
  switch (tag) {
    case WidgetTag("imag"):
      return data.imageName.Assign(value.text);
    case WidgetTag("imls"):
      return data.listName.Assign(value.text);
    case WidgetTag("imlx"):
      data.frame = static_cast<int32_t>(value.word);
      break;
    case WidgetTag("imsh"):
      data.shared = on;
      break;
    case WidgetTag("stim"):
      data.sizeToImage = on;
      break;
    case WidgetTag("imcm"):
      data.compress = on;
      break;
    default:
      break;
  }
  return kStatusOk;
}

gCStatus CImWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CImWidgetDataHolder holder;
  const gCStatus status = ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
  if (status != 0) return status;
  if (const gCStatus loaded = LoadNamedImages(holder, stream)) return loaded;
  return holder.sizeToImage != 0 ? SizeToImage(0) : kStatusOk;
}

gCStatus CImWidget::LoadNamedImages(CImWidgetDataHolder& holder, gCStream* stream) {
  if (holder.imageName.IsEmpty()) {
    if (holder.listName.IsEmpty()) return kStatusOk;
    gCImageList* list = gCImageList::CreateFromResourceByName(holder.listName, stream, nullptr);
    if (list == nullptr) {
      Report(kStatusCreateFailed, u"ImWidget image list load failed!");
      return kStatusResourceRead;
    }
    if (const gCStatus status = SetImageList(list)) {
      delete list;
      Report(kStatusCreateFailed, u"ImWidget assign image list failed.");
      return status;
    }
    if (const gCStatus status = ShowFrame(holder.frame, 0, 0)) {
      Report(kStatusCreateFailed, u"ImWidget change image idx failed.");
      return status;
    }
    return kStatusOk;
  }
  CImage* image = nullptr;
  if (holder.shared != 0) {
    // Shared images exist once, in the application's pool, which owns them.
    image = dynamic_cast<CImage*>(FindResourceByName(kImagePool, holder.imageName));
    if (image == nullptr) {
      image = CImage::CreateFromResourceByName(holder.imageName, stream, nullptr);
      CResourcePool* pool = GetAppPool(kImagePool);
      if (image == nullptr || pool == nullptr || pool->Add(image) != 0) {
        delete image;
        Report(kStatusResourceNotFound, u"ImWidget image load.");
        return kStatusResourceRead;
      }
    }
  } else {
    image = CImage::CreateFromResourceByName(holder.imageName, stream, nullptr);
    if (image == nullptr) {
      Report(kStatusCreateFailed, u"ImWidget image load failed!");
      return kStatusResourceRead;
    }
  }
  if (const gCStatus status = SetImage(image, 0, 0)) {
    if (image->GetPooled() == 0) delete image;
    Report(kStatusCreateFailed, u"ImWidget assign image failed.");
    return status;
  }
  return holder.compress != 0 ? CompressImage() : kStatusOk;
}
