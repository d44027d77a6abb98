/*
 * Holds two on/off switches and moves them between their defaults, the settings record and the
 * property list. Writer and reader must agree on the record's layout: two 32-bit words, the layer
 * switch first. Outside the record the switches travel as floats, 1 for on and 0 for off.
 */
#include "engine/tools/brushes/SampleTool.h"

#include <iterator>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCStream.h"

CSampleTool::CSampleTool() { toolId_ = kToolSampler; }

CToolBase* CSampleTool::Make() { return new CSampleTool(); }

gCStatus CSampleTool::ResetToDefaults() {
  sampleRendered_ = 1;
  sampleLayerOnly_ = 0;
  return CToolBase::ResetToDefaults();
}

gCStatus CSampleTool::WriteOwnSettings(gCStream* stream) {
  const gCStatus status = stream->WriteUInt32(sampleLayerOnly_);
  if (status != kStatusOk) return status;
  return stream->WriteUInt32(sampleRendered_);
}

gCStatus CSampleTool::ReadOwnSettings(gCStream* stream, uint32_t length) {
  // An empty record leaves both switches as they stand.
  if (length == 0) return kStatusOk;
  uint32_t layerOnly = 0;
  gCStatus status = stream->ReadUInt32(&layerOnly);
  if (status != kStatusOk) return status;
  // Stored before the length is looked at, so a 4-byte record still sets this switch and leaves
  // the other alone.
  sampleLayerOnly_ = layerOnly;
  // An older or damaged 4-byte block holds only the first switch; the bytes after it belong
  // to the next record.
  if (length < 8) return kStatusOk;
  uint32_t rendered = 0;
  status = stream->ReadUInt32(&rendered);
  if (status != kStatusOk) return status;
  sampleRendered_ = rendered;
  return kStatusOk;
}

gCStatus CSampleTool::GetPropertyList(gCArray<CToolProperty*>* list) {
  if (list == nullptr) return kStatusOk;
  const CToolProperty rows[] = {{kSamplerLayerOnly, kPropertyFlag},
                                {kSamplerWithLighting, kPropertyFlag}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

gCStatus CSampleTool::SetProperty(uint32_t id, float value) {
  // Any non-zero value turns a switch on, so 0.25 is kept as 1. An id that matches neither changes
  // nothing and still answers kStatusOk.
  if (id == kSamplerLayerOnly) sampleLayerOnly_ = value != 0.0f ? 1u : 0u;
  if (id == kSamplerWithLighting) sampleRendered_ = value != 0.0f ? 1u : 0u;
  return kStatusOk;
}

float CSampleTool::GetProperty(uint32_t id) {
  if (id == kSamplerLayerOnly) return sampleLayerOnly_ != 0 ? 1.0f : 0.0f;
  if (id == kSamplerWithLighting) return sampleRendered_ != 0 ? 1.0f : 0.0f;
  return 0.0f;
}
