#include <algorithm>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/project/EngineValues.h"
#include "framework/core/gCFPath.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCProgress.h"
#include "framework/shell/gCStringTable.h"

namespace {

gCString ProgressText() {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, kStringExportingImage, 0);
  if (text == kMissingStringText) text = gCString();
  return text;
}

// Reports the steps of an export; a cancel cannot stop a save half written, so it is not asked.
void Advance(gCProgress& progress) { (void)progress.SetStep(1); }

}  // namespace

gCStatus CCanvas::ExportImage(const gCFRef& path, FileTypeId fileType) {
  if (!display_) return kStatusInvalidObject;
  const auto dpi =
      static_cast<uint32_t>(std::max(RoundHalfAway(GetLayerEngineHost()->GetResolution()), 1));
  // The encoders take 0..100.
  const auto quality = static_cast<uint32_t>(std::clamp(GetSettingHundredths(), 0, 100));
  const ImageSaveParams params{quality, dpi, dpi};

  // The type is looked up before anything is rendered or written: an unknown one writes no file.
  FileTypeRecord record;
  gCStatus status = GetFileTypeRecord(fileType, &record);
  if (status != kStatusOk) return status;
  gCString typeName = record.description;
  NormaliseImageTypeName(typeName);
  FileTypeRecord encoder;
  if ((status = FindEncoderType(typeName, &encoder)) != kStatusOk) return status;

  gCProgress progress(3, ProgressText(), 0);
  const float paperOpacity = layers_.GetPaperOpacity();
  if (paperOpacity == 1.0f) {
    if ((status = SaveImageToFile(path, display_, typeName, params)) != kStatusOk) return status;
    Advance(progress);
    return RenderAll(kRenderAllLayers, 0, 1);
  }
  if (typeName == gCString(u"png") || typeName == gCString(u"psd")) {
    // Formats with alpha keep the paper's transparency, without the checkerboard behind it.
    status = RenderAll(-2, 0, 1);
  } else {
    // Without alpha the paper is written opaque rather than over a checkerboard.
    layers_.SetPaperOpacity(1.0f);
    status = RenderAll(kRenderAllLayers, 0, 1);
    layers_.SetPaperOpacity(paperOpacity);
  }
  if (status != kStatusOk) return status;
  Advance(progress);
  const gCStatus saved = SaveImageToFile(path, display_, typeName, params);
  Advance(progress);
  if ((status = RenderAll(kRenderAllLayers, 0, 1)) != kStatusOk) return status;
  Advance(progress);
  return saved;
}
