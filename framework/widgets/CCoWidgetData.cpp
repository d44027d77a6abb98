/*
 * Loads a coloured widget's data block. ReadDataChunk applies the colour and the effects as their
 * chunks arrive and hands other tags to CWidget, so LoadDataBlock needs only the plain holder and
 * no second step afterwards.
 */
#include <iterator>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "framework/widgets/WidgetEffectReader.h"

namespace {

using P = WidgetChunkPayload;

// For the effect entries the text is what ReadDataChunk reports when the effect cannot be built.
constexpr WidgetChunkSpec kCoWidgetChunks[] = {
    {WidgetTag("colr"), P::kU32, u"CoWidget colr."},
    {WidgetTag("glow"), P::kEffectRecord, u"Widget glow effect failed."},
    {WidgetTag("ctot"), P::kEffectRecord, u"Widget cutout effect failed."},
    {WidgetTag("shad"), P::kEffectRecord, u"Widget shadow effect failed."},
    {WidgetTag("grdf"), P::kEffectRecord, u"Widget gradient effect failed."},
    {WidgetTag("brde"), P::kEffectRecord, u"Widget border effect failed."},
};

}  // namespace

const WidgetChunkTable kCoWidgetChunkTable = {
    kCoWidgetChunks, static_cast<int32_t>(std::size(kCoWidgetChunks)), &kWidgetChunkTable};

CCoWidget* CCoWidget::Create(uint32_t id, gCStream* file, ResourceIndex* index) {
  return CreateLoadedById<CCoWidget>(id, file, index);
}

CCoWidget* CCoWidget::CreateByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return CreateLoadedByName<CCoWidget>(name, file, index);
}

gCStatus CCoWidget::LoadDataBlock(gCStream* stream, uint64_t recordEnd) {
  CWidgetDataHolder holder;
  return ReadDataBlockAs(*this, stream, recordEnd, holder, kWidgetBlockTexts);
}

gCStatus CCoWidget::ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder) {
  const WidgetChunkSpec* spec = FindOwnChunk(kCoWidgetChunkTable, tag);
  if (spec == nullptr) return CWidget::ReadDataChunk(tag, block, holder);
  // Effects branch off before ReadChunkValue because ReadWidgetEffects reads the block itself. A
  // null result is the failure: it is reported as kStatusCreateFailed but returned as
  // kStatusResourceRead.
  if (spec->payload == WidgetChunkPayload::kEffectRecord) {
    if (ReadWidgetEffects(tag, this, &block) == nullptr) {
      ReportError(kStatusCreateFailed, gCString(spec->failText));
      return kStatusResourceRead;
    }
    return kStatusOk;
  }
  WidgetChunkValue value;
  if (const gCStatus status = ReadChunkValue(*spec, block, value)) return status;
  // Only colr gets this far, so the tag is not tested; another plain entry in the table would need
  // its own case here. The field is written directly, without the invalidation in SetColour.
  colour_ = value.word;
  return kStatusOk;
}
