// The file commands' answers from what the program holds now.
#include "app/FileCommandHost.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "script/recording/CScriptManager.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/UiDataManagers.h"

namespace {

// Borrows the engine and never deletes it, so the engine must outlive this object. A null engine
// is allowed: the script state is then 0 and nothing is recorded.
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
  // Answers kStatusOk when nothing is recording, so a caller may call it without asking for the
  // script state first. The two methods below do the same.
  gCStatus RecordImportLayer(int32_t layer, gCStream* stream, const gCString& name) override {
    CScriptManager* script = Recording();
    return script != nullptr ? script->RecordImportLayer(layer, stream, name) : kStatusOk;
  }
  gCStatus RecordExportLayer(int32_t layer, const gCString& path, uint32_t channels) override {
    CScriptManager* script = Recording();
    return script != nullptr ? script->RecordExportLayer(layer, path, channels) : kStatusOk;
  }
  gCStatus RecordLoadTraceImage(gCStream* stream) override {
    CScriptManager* script = Recording();
    return script != nullptr ? script->RecordLoadTraceImage(stream) : kStatusOk;
  }
  // On false, out is left untouched. The preset holds its paper image apart from the settings, so
  // the image is set after the copy; the other way round the copy would overwrite it.
  bool GetCanvasPresetPaper(PaperSettings* out) override {
    CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets();
    CKV3CanvasPreset* current = presets != nullptr ? presets->GetCurrentPreset() : nullptr;
    if (current == nullptr || current->GetPaper() == nullptr || out == nullptr) return false;
    *out = *current->GetPaper();
    out->grainImage = current->GetPaperImage();
    return true;
  }
  // Passes the load's status on as an unsigned number. Without a preset manager the answer is 0
  // and the stream is not read.
  uint32_t LoadGrainFromStream(gCStream* stream) override {
    CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets();
    if (presets == nullptr) return 0;
    return static_cast<uint32_t>(presets->LoadGrainCommand(stream));
  }

 private:
  // The engine's script manager while it records; null otherwise.
  CScriptManager* Recording() {
    if (engine_ == nullptr) return nullptr;
    // The cast can fail, and that counts as not recording, as does a state other than
    // kScriptRecordingOn.
    auto* script = dynamic_cast<CScriptManager*>(&engine_->GetScriptManager());
    return script != nullptr && script->GetState() == kScriptRecordingOn ? script : nullptr;
  }

  CDWXBackbone* engine_;
};

}  // namespace

std::unique_ptr<FileCommandHost> MakeAppFileCommandHost(CDWXBackbone* engine) {
  return std::unique_ptr<FileCommandHost>(new AppFileCommandHost(engine));
}
