#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/WidgetFactory.h"

namespace {

using P = WidgetChunkPayload;

constexpr WidgetChunkSpec kTxEdWidgetChunks[] = {
    {WidgetTag("txcl"), P::kU32, u"TxEdWidget txcl."},
};

}  // namespace

const WidgetChunkTable kTxEdWidgetChunkTable = {
    kTxEdWidgetChunks, static_cast<int32_t>(std::size(kTxEdWidgetChunks)), &kTxImWidgetChunkTable};

CTxEdWidget* CTxEdWidget::CreateByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return CreateLoadedByName<CTxEdWidget>(name, file, index);
}

gCStatus CTxEdWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kTxEdWidgetChunkTable, tag);
  if (spec == nullptr) return CTxImWidget::ReadDataChunk(tag, block, holder);
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  static_cast<CTxEdWidgetDataHolder&>(holder).textColour = value.word;
  return kStatusOk;
}

gCStatus CTxEdWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CTxEdWidgetDataHolder holder;
  return LoadWith(holder, stream, recordEnd);
}

gCStatus CTxEdWidget::ApplyHolder(CTxImWidgetDataHolder& holder, gCStream* stream) {
  if (const gCStatus status = LoadPictures(holder, stream)) return status;
  const uint32_t colour = static_cast<CTxEdWidgetDataHolder&>(holder).textColour;
  (void)Label().SetColour(colour, 1);  // a label that cannot render keeps its old pixels
  if (holder.textListName.IsEmpty()) return kStatusOk;
  // An edit shows no list entries; the list is read as any block names it, then let go.
  CTextList* list =
      CTextList::CreateFromResourceByName(holder.textListName, stream, nullptr, nullptr);
  if (list == nullptr) {
    ReportError(kStatusCreateFailed, gCString(u"TxImWidget text list failed."));
    return kStatusOk;
  }
  delete list;
  return kStatusOk;
}

gCStatus RegisterTxEdWidgetKind() {
  WidgetKind kind;
  kind.tag = kTxEdWidgetTypeTag;
  kind.create = [](const gCString& name, gCStream* file, ResourceIndex* index) -> CWidget* {
    return CTxEdWidget::CreateByName(name, file, index);
  };
  kind.failText = u"Widget Constructor txedwidget create failed.";
  kind.chunks = &kTxEdWidgetChunkTable;
  return RegisterWidgetKind(kind);
}
