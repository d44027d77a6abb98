/*
 * Imports a gradient file chosen by path or, with a null path, in an open dialog. The signature is
 * read here and the rest by ReadPhotoshopGradients. Given an array, the method only fills it;
 * otherwise the gradients replace the stored list and the first is announced to the engine as
 * current.
 */
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "engine/backbone/gradients/PhotoshopGradients.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CAppBase.h"

namespace {

constexpr uint32_t kImportFailedText = 3000000241u;

// Shows the import failure text and hands the status back, so a caller can report and return in
// one step. Failures of the dialog or of opening the file bypass it.
gCStatus Report(gCStatus status) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, kImportFailedText, 0);
  ReportError(status, text);
  return status;
}

}  // namespace

gCStatus CGradientManager::ImportPhotoshopGradients(const gCFPath* path,
                                                    gCArray<CGradientDef>* into) {
  gCFRef chosen;
  if (!path) {
    const gCStatus status = engine_.ShowOpenDialog(kGradientFileLocation, &chosen);
    if (status == kStatusHandled) return kStatusOk;
    if (status != kStatusOk) return status;
    path = &chosen;
  }
  gCFile file;
  gCStatus status = file.Open(path, FileAccessMode::kRead);
  if (status != kStatusOk) return status;
  gCArray<CGradientDef> read;
  gCArray<CGradientDef>* target = into ? into : &read;
  uint32_t signature = 0;
  status = file.ReadUInt32BE(&signature);
  if (status == kStatusOk) status = ReadPhotoshopGradients(&file, target, signature);
  if (status != kStatusOk) return Report(status);
  // With no gradients read the stored list stays untouched, so element 0 exists below.
  if (into || read.Count() == 0) return kStatusOk;
  if ((status = storedList_.Copy(read)) != kStatusOk) return status;
  // Through the engine, as every other maker of the current gradient does.
  CGradientDef* first = &storedList_[0];
  return static_cast<gCStatus>(static_cast<uint32_t>(engine_.ForwardToEngine(
      kMsgCurrentGradient, reinterpret_cast<uint64_t>(this), reinterpret_cast<uint64_t>(&first))));
}
