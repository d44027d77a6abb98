// The file commands' answers from what the program holds now.
#include "app/FileCommandHost.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "framework/core/ErrorReporter.h"

namespace {

class AppFileCommandHost final : public FileCommandHost {
 public:
  explicit AppFileCommandHost(CDWXBackbone* engine) : engine_(engine) {}

  uint32_t GetScriptState() override {
    return engine_ != nullptr ? engine_->GetScriptManager().GetState() : 0;
  }
  // Until the prompts have their notice pane, the refusal is the error box titled alike.
  void ShowNotWhileRecording(const gCString& title) override { ReportError(kStatusBusy, title); }
  gCStatus RecordImportLayer(int32_t, gCStream*, const gCString&) override { return kStatusOk; }
  gCStatus RecordExportLayer(int32_t, const gCString&, uint32_t) override { return kStatusOk; }
  gCStatus RecordLoadTraceImage(gCStream*) override { return kStatusOk; }
  bool GetCanvasPresetPaper(PaperSettings*) override { return false; }
  uint32_t LoadGrainFromStream(gCStream*) override { return 0; }

 private:
  CDWXBackbone* engine_;
};

}  // namespace

std::unique_ptr<FileCommandHost> MakeAppFileCommandHost(CDWXBackbone* engine) {
  return std::unique_ptr<FileCommandHost>(new AppFileCommandHost(engine));
}
