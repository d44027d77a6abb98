#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/classes/CMaskWidget.h"

namespace {

using P = WidgetChunkPayload;

constexpr WidgetChunkSpec kMaskWidgetChunks[] = {
    {WidgetTag("imag"), P::kText, u"MaskWidget imag."},
    {WidgetTag("imls"), P::kText, u"MaskWidget imls."},
    {WidgetTag("imlx"), P::kI32, u"MaskWidget imlx."},
    {WidgetTag("imsh"), P::kI32, u"MaskWidget imsh."},
    {WidgetTag("stim"), P::kI32, u"MaskWidget stim."},
    {WidgetTag("imcm"), P::kI32, u"ImWidget imcm."},
};

// The application's image pool, which shared masks live in as shared images do.
constexpr int32_t kMaskPool = 1;

void ReportMask(gCStatus code, const char16_t* text) { ReportError(code, gCString(text)); }

}  // namespace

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
  auto& data = static_cast<CMaskWidgetDataHolder&>(holder);
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  const uint32_t on = value.word == 1 ? 1u : 0u;
  switch (tag) {
    case WidgetTag("imag"):
      return data.maskName.Assign(value.text);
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

gCStatus CMaskWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CMaskWidgetDataHolder holder;
  const gCStatus status = ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
  if (status != 0) return status;
  if (const gCStatus loaded = LoadNamedMasks(holder, stream)) return loaded;
  return holder.sizeToImage != 0 ? SizeToImage(0) : kStatusOk;
}

gCStatus CMaskWidget::LoadNamedMasks(CMaskWidgetDataHolder& holder, gCStream* stream) {
  if (holder.maskName.IsEmpty()) {
    if (holder.listName.IsEmpty()) return kStatusOk;
    gCImageList8* list = gCImageList8::CreateFromResourceByName(holder.listName, stream, nullptr);
    if (list == nullptr) {
      ReportMask(kStatusCreateFailed, u"MaskWidget image list load failed!");
      return kStatusResourceRead;
    }
    if (const gCStatus status = SetImageList(list)) {
      delete list;
      ReportMask(kStatusCreateFailed, u"MaskWidget assign image list failed.");
      return status;
    }
    if (const gCStatus status = ShowFrame(holder.frame, 0, 0)) {
      ReportMask(kStatusCreateFailed, u"MaskWidget change image idx failed.");
      return status;
    }
    return kStatusOk;
  }
  CImage8* mask = nullptr;
  if (holder.shared != 0) {
    mask = dynamic_cast<CImage8*>(FindResourceByName(kMaskPool, holder.maskName));
    if (mask == nullptr) {
      mask = CImage8::CreateFromResourceByName(holder.maskName, stream, nullptr);
      CResourcePool* pool = GetAppPool(kMaskPool);
      if (mask == nullptr || pool == nullptr || pool->Add(mask) != 0) {
        delete mask;
        ReportMask(kStatusResourceNotFound, u"MaskWidget image load.");
        return kStatusResourceRead;
      }
    }
  } else {
    mask = CImage8::CreateFromResourceByName(holder.maskName, stream, nullptr);
    if (mask == nullptr) {
      ReportMask(kStatusCreateFailed, u"MaskWidget image load failed!");
      return kStatusResourceRead;
    }
  }
  if (const gCStatus status = SetImage(mask, 0, 0)) {
    if (mask->GetPooled() == 0) delete mask;
    ReportMask(kStatusCreateFailed, u"MaskWidget assign image failed.");
    return status;
  }
  return holder.compress != 0 ? CompressImage() : kStatusOk;
}
