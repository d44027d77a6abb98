// The file commands' answers from what the program holds now.
#include "app/FileCommandHost.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/UiDataManagers.h"

namespace {

class AppFileCommandHost final : public FileCommandHost {
 public:
  explicit AppFileCommandHost(CDWXBackbone* engine) : engine_(engine) {}

  uint32_t GetScriptState() override {
    return engine_ != nullptr ? engine_->GetScriptManager().GetState() : 0;
  }
  // The UI host's notice; the error box titled alike when no UI host is set.
  void ShowNotWhileRecording(const gCString& title) override {
    if (UiHost* host = GetUiHost(); host != nullptr && host != DefaultUiHost())
      (void)host->ShowNotWhileRecording(title);
    else
      ReportError(kStatusBusy, title);
  }
  gCStatus RecordImportLayer(int32_t, gCStream*, const gCString&) override { return kStatusOk; }
  gCStatus RecordExportLayer(int32_t, const gCString&, uint32_t) override { return kStatusOk; }
  gCStatus RecordLoadTraceImage(gCStream*) override { return kStatusOk; }
  bool GetCanvasPresetPaper(PaperSettings* out) override {
    CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets();
    CKV3CanvasPreset* current = presets != nullptr ? presets->GetCurrentPreset() : nullptr;
    if (current == nullptr || current->GetPaper() == nullptr || out == nullptr) return false;
    *out = *current->GetPaper();
    out->grainImage = current->GetPaperImage();
    return true;
  }
  uint32_t LoadGrainFromStream(gCStream* stream) override {
    CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets();
    if (presets == nullptr) return 0;
    return static_cast<uint32_t>(presets->LoadGrainCommand(stream));
  }

 private:
  CDWXBackbone* engine_;
};

}  // namespace

std::unique_ptr<FileCommandHost> MakeAppFileCommandHost(CDWXBackbone* engine) {
  return std::unique_ptr<FileCommandHost>(new AppFileCommandHost(engine));
}
