// Saving and exporting the painting.
#include "engine/backbone/document/PaintingSave.h"

#include "engine/backbone/document/BackupGenerations.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileWriter.h"
#include "engine/backbone/document/PsdPaintingExport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/FileTypes.h"
#include "framework/core/gCFPath.h"

namespace {

constexpr FileTypeId kPsdFileType = 9;
constexpr uint32_t kExportLocation = 0xFF00410C;

struct PublishContext {
  PaintingDocumentEngine* engine;
  const gCString* path;
};

void BeforePublish(const char* destination, void* context) {
  auto* c = static_cast<PublishContext*>(context);
  RotateGenerations(*c->engine, *c->path, destination);
}

FileTypeId TypeOfPath(const gCString& path) { return gCFPath::GetFileType(gCFRef(path)); }

}  // namespace

gCStatus SavePainting(PaintingDocumentEngine& engine, CProjectInfo* request) {
  CCanvas* canvas = engine.GetCanvas();
  CProjectInfo* info = engine.GetProjectInfo();
  if (!canvas || !info || !request) return kStatusOk;
  DocumentBusyScope busy;
  (void)engine.UIMessage(ptgmsg::kLayersAboutToChange, 0, 0, 1);  // a notice
  gCString path;
  request->GetPathText(&path);
  if (path.IsEmpty()) {
    const gCStatus asked = engine.AskSavePath(0, &path);
    if (asked == kStatusCancelled) {
      ForgetGenerationRequest();
      return kStatusHandled;
    }
    if (asked != 0) {
      ForgetGenerationRequest();
      return asked;
    }
  }
  PublishContext context{&engine, &path};
  AtomicSaveOptions options;
  options.beforePublish = BeforePublish;
  options.beforePublishContext = &context;
  if (TypeOfPath(path) == kPsdFileType) {
    const gCStatus saved = SaveFileAtomically(
        path, [&](gCStream& out) { return SavePaintingAsPsd(engine, &out, canvas); }, options);
    ForgetGenerationRequest();
    return saved != 0 ? saved : kStatusHandled;
  }
  // The header carries the new name; the painting takes it only once the file is written.
  CProjectInfo header = *info;
  header.name = request->name.IsEmpty() ? gCString(u"Untitled") : request->name;
  // The previews compress while the layers page out; nothing draws into the display image
  // until the file is written.
  PreviewEncoding previews;
  previews.Start(canvas, header);
  (void)canvas->GetLayerManager().SetLayersPaged(1);  // a layer that stays in is written alike
  const uint32_t script = engine.GetScriptState();
  const gCStatus saved = SaveFileAtomically(
      path,
      [&](gCStream& out) {
        gCStatus status =
            SaveProjectFile(engine, canvas, &header, &out, kProjectContentAll, &previews);
        if (status == 0 && (script == 1 || script == 2))
          status = engine.WriteOwned(PaintingOwner::kScript, 0, &out);
        return status;
      },
      options);
  ForgetGenerationRequest();
  // The visible layers come back in; one that stays out is read in when it is next drawn.
  (void)canvas->GetLayerManager().SetLayersPaged(0);
  if (saved != 0) return saved;
  info->name = header.name;
  info->file = gCFRef(path);
  engine.AddRecentFile(path);
  engine.DiscardPenMessages();
  gCString text = path;
  (void)engine.EngineMessage(ptgmsg::kFileOpened, 0, reinterpret_cast<uintptr_t>(&text),
                             1);  // a notice
  return kStatusOk;
}

gCStatus ExportPainting(PaintingDocumentEngine& engine, CCanvas* canvas, const gCFPath* path) {
  if (!canvas) return kStatusInvalidObject;
  gCString text;
  if (path) path->GetFullPath(&text);
  if (text.IsEmpty()) {
    const gCStatus asked = engine.AskSavePath(kExportLocation, &text);
    if (asked == kStatusCancelled) return kStatusOk;
    if (asked != 0) return asked;
  }
  const gCFRef target(text);
  // The image writer replaces the file only once the new one is whole.
  return canvas->ExportImage(target, gCFPath::GetFileType(target));
}
