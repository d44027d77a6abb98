// Layer export: one layer as an image file, or its colour and three channel images as four
// files. The engine renders everything first, and each file is written whole through a
// temporary file, so a failed render or save never leaves a damaged or emptied file behind.
#include <cstdint>
#include <memory>

#include "app/CKV3UIManager.h"
#include "app/FileCommandHost.h"
#include "app/detail/AppText.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileTypes.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace {

template <class T>
uint64_t UiManagerLayerExportPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

constexpr uint32_t kUiManagerLayerExportImageLocation = 0xFF00410Cu;
constexpr uint32_t kUiManagerLayerExportTextNoLocations = 3000000247u;
constexpr uint32_t kTextNoImage = 3000000243u;
// The channel images' files: the name part of the chosen file with these endings.
constexpr const char16_t* kChannelSuffixes[] = {u"_bm", u"_sh", u"_rf"};

// What the engine is asked to render for the single export; the record's reserved field
// carries the layer and whether the paper is flattened in.
struct LayerExportRequest {
  int32_t layer = 0;
  uint32_t flatten = 0;
};

// Formats without transparency get the layer over its paper.
bool Flattens(FileTypeId type) {
  FileTypeRecord record;
  if (GetFileTypeRecord(type, &record) != kStatusOk) return false;
  gCString name = record.description.Copy();
  NormaliseImageTypeName(name);
  return name == u"jpeg";
}

// Whole or not at all: the image goes into a temporary file that then replaces the target.
gCStatus WriteImageFile(const gCFPath& path, CImageBase* image, FileTypeId type,
                        const ImageSaveParams& params) {
  gCString target;
  path.GetFullPath(&target);
  return SaveFileAtomically(target, [&](gCStream& out) -> gCStatus {
    return SaveImageAsType(&out, image, type, params);
  });
}

// Asked before a channel file replaces one that is there; true to go on.
bool MayReplace(const gCFPath& path) {
  if (!gCFRef(path).Exists()) return true;
  gCString name;
  path.GetFileName(&name);
  const gCString question = name.Concat(gCString(u" already exists.\nDo you want to replace it?"));
  return AskYesNo(std::u16string_view(question.Text(), static_cast<size_t>(question.GetLength())),
                  u"Export Layer");
}

}  // namespace

uint32_t CKV3UIManager::ExportLayer(uint32_t layerIndex, uint32_t channels) {
  CProjectInfo* info = nullptr;
  (void)ForwardToEngineNoFlag(engine_msg::kPaintingInfo, UiManagerLayerExportPtr(this),
                              UiManagerLayerExportPtr(&info));  // a read
  if (info == nullptr) return kStatusBadParameter;
  gCString layerName;
  LayerProp nameQuery;
  nameQuery.index = static_cast<int32_t>(layerIndex);
  nameQuery.text = &layerName;
  (void)ForwardToEngineNoFlag(kMsgLayerName, UiManagerLayerExportPtr(this),
                              UiManagerLayerExportPtr(&nameQuery));  // a read
  auto* locations =
      dynamic_cast<CKV3FileLocationManager*>(GetManager(UiManagerSlot::kFileLocation));
  if (locations == nullptr) {
    ReportError(kStatusBadParameter, AppText(kUiManagerLayerExportTextNoLocations));
    return 0;
  }
  gCFPath path;
  const gCStatus shown =
      locations->ShowFileDialog(kUiManagerLayerExportImageLocation, 0, &path, layerName, 0);
  if (shown == kStatusHandled) return 0;
  if (shown != kStatusOk) return kStatusReadWrite;

  const FileTypeId type = gCFPath::GetFileType(path);
  ImageSaveParams params = DefaultImageSaveParams;
  const uint32_t flatten = Flattens(type) ? 1u : 0u;
  if (channels == 0) {
    gCProgress progress(2, gCString(), 0);
    LayerExportRequest request{static_cast<int32_t>(layerIndex), flatten};
    PaintingImageRecord record;
    record.reserved = &request;
    const auto rendered = static_cast<uint32_t>(ForwardToEngine(
        kMsgPaintingImage, UiManagerLayerExportPtr(this), UiManagerLayerExportPtr(&record)));
    std::unique_ptr<CImage> image(record.image);
    if (rendered != 0) return rendered;
    if (!image) {
      ShowErrorMessage(kStatusCreateFailed, AppText(kTextNoImage));
      return 0;
    }
    (void)progress.SetStep(1);  // only a report
    const gCStatus written = WriteImageFile(path, image.get(), type, params);
    if (written != kStatusOk) return written;
    (void)progress.SetStep(1);
  } else {
    gCProgress progress(5, gCString(), 0);
    // Made through the allocation hooks: null, not a throw, when memory runs out.
    std::unique_ptr<CImage> colour(new CImage());
    std::unique_ptr<CImage8> planes[3] = {std::unique_ptr<CImage8>(new CImage8()),
                                          std::unique_ptr<CImage8>(new CImage8()),
                                          std::unique_ptr<CImage8>(new CImage8())};
    if (!colour || !planes[0] || !planes[1] || !planes[2]) return kStatusNoMemory;
    LayerPlanesRequest request;
    request.index = layerIndex;
    request.colour = colour.get();
    request.height = planes[0].get();
    request.surface = planes[1].get();
    request.metallic = planes[2].get();
    request.paperFlag = flatten;
    const auto rendered = static_cast<uint32_t>(ForwardToEngine(
        kMsgWholePaintingOp, UiManagerLayerExportPtr(this), UiManagerLayerExportPtr(&request)));
    // A render that failed writes nothing and is not recorded: the failure is the answer.
    if (rendered != 0) return rendered;
    (void)progress.SetStep(1);  // only a report
    gCString base;
    path.GetName(&base);
    gCStatus written = WriteImageFile(path, colour.get(), type, params);
    if (written != kStatusOk) return written;
    (void)progress.SetStep(1);
    for (size_t i = 0; i < 3; ++i) {
      (void)path.SetName(base.Concat(gCString(kChannelSuffixes[i])));  // a text copy
      if (!MayReplace(path)) return 0;  // the user keeps that file, and what is written stays
      written = WriteImageFile(path, planes[i].get(), type, params);
      if (written != kStatusOk) return written;
      (void)progress.SetStep(1);
    }
  }
  if (FileHost().GetScriptState() == 1) {
    gCString text;
    path.GetFullPath(&text);
    (void)FileHost().RecordExportLayer(static_cast<int32_t>(layerIndex), text, channels);
  }
  return 0;
}
