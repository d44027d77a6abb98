// The painting file commands: save and save as, open, import, a new painting from an image,
// and export. The engine does the painting's work; these choose the files and report failures.
#include <algorithm>
#include <cstdint>

#include "app/CKV3UIManager.h"
#include "app/FileCommandHost.h"
#include "app/detail/AppText.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileTypes.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace {

// Saves, opens, imports and exports paintings: asks the engine for the painting's state, settles
// on a file and sends the engine a message with it. Open and import share one path:
// StopsBeforeChoosing deals with scripts and unsaved changes, then FindFileToOpen takes the
// caller's path, the one kept in pendingPath_ or one from the dialog. An import then goes through
// OpenPainting or decodes an image for NewPaintingFromImage. Failures with their own text are
// shown here and return 0; other codes go back to the caller, and the command dispatcher turns a
// nonzero one into a failure box.
template <class T>
uint64_t UiManagerFileCommandsPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// These two ids only name the command in the message that StopsBeforeChoosing shows while a script
// is active.
constexpr uint32_t kCommandFileOpen = 0xB2DFA043u;
constexpr uint32_t kCommandFileImport = 0xB2DFA046u;
// The save prompt, and its modes for an open and an import waiting on it.
constexpr PaneId kSavePrompt = 1000;
constexpr uint64_t kPromptOpen = 1;
constexpr uint64_t kPromptImport = 3;
// Painting files, and images, as the dialogs know them.
constexpr uint32_t kPaintingLocation = 0xFF004101u;
constexpr uint32_t kImageLocation = 0xFF00410Cu;
// The extension that a plain save turns into the painting extension.
constexpr uint32_t kReplacedExtensionText = 150170u;
// The UI hears these after a painting was opened and before one is made from an image.
constexpr uint32_t kMsgPaintingOpened = 0xFF0010B9u;
constexpr uint32_t kMsgPaintingFromImage = 0xFF00109Eu;
constexpr uint32_t kMsgPlaceImage = 0xFF000037u;
// Texts of the failures.
constexpr uint32_t kTextDialogFailed = 3000000239u;
constexpr uint32_t kTextSaveFailed = 3000000243u;
constexpr uint32_t kTextOpenDamaged = 3000000241u;
constexpr uint32_t kTextOpenFailed = 3000000242u;
constexpr uint32_t kTextImageDialog = 3000000240u;
constexpr uint32_t kTextExportDialog = 3000000238u;
constexpr uint32_t kTextNoLocations = 3000000247u;
constexpr uint32_t kTextImporting = 3000000203u;
// A painting from an image is at least this big, and never bigger than a canvas can be.
constexpr uint32_t kLeastSide = 50;
constexpr uint32_t kMostSide = 32000;

// Result 2 passes as quietly as 0, both for the painting query and for the save itself; a result
// of 5, say, is reported.
bool IsSaved(uint32_t result) { return result == 0 || result == 2; }

gCString NameOf(const gCFPath& path) {
  gCString name;
  path.GetName(&name);
  return name;
}

gCString ExtensionOf(const gCFPath& path) {
  gCString extension;
  path.GetExtension(&extension);
  return extension;
}

// Letter case and a leading dot aside: extensions are plain letters.
bool SameExtension(const gCString& a, const gCString& b) {
  // Each side loses at most one leading dot, so ".ABC" and "abc" both become "abc" and match.
  gCString left = a.CharAt(0) == u'.' ? a.MidToEnd(1) : a.Copy();
  gCString right = b.CharAt(0) == u'.' ? b.MidToEnd(1) : b.Copy();
  left.MakeLower();
  right.MakeLower();
  return left == right;
}

gCString PaintingExtension() { return gCString(BuiltInTypeExtension(kFileTypePainting)); }

void Progress(gCProgress* progress, float fraction) {
  if (progress != nullptr) (void)progress->SetFraction(fraction);  // only a report
}

}  // namespace

void CKV3UIManager::SetFileCommandHost(std::unique_ptr<FileCommandHost> host) {
  // Takes ownership; passing null makes FileHost fall back to the app's own host.
  fileHost_ = std::move(host);
}

FileCommandHost& CKV3UIManager::FileHost() {
  // Without a host that was set, each call makes a new app host from the present engine_ and
  // replaces the last one. The reference therefore holds only until the next FileHost call: use it
  // within one statement, as the callers here do.
  if (fileHost_) return *fileHost_;
  appFileHost_ = MakeAppFileCommandHost(engine_);
  return *appFileHost_;
}

// A plain save reuses the painting's file; a nonzero saveAs, or a painting without a file, goes
// through the dialog. The engine gets a fresh record with just the name and file, so its own
// project info is not changed here.
uint32_t CKV3UIManager::SavePainting(uint32_t saveAs) {
  CProjectInfo* info = nullptr;
  const auto asked = static_cast<uint32_t>(ForwardToEngineNoFlag(
      engine_msg::kPaintingInfo, UiManagerFileCommandsPtr(this), UiManagerFileCommandsPtr(&info)));
  if (!IsSaved(asked)) {
    ReportError(asked, AppText(kTextDialogFailed));
    return 0;
  }
  // The query can succeed with no painting to describe; the nonzero code makes the dispatcher show
  // the failure.
  if (info == nullptr) return kStatusBadParameter;
  CProjectInfo record;
  record.name = info->name;
  if (saveAs == 0 && info->file.IsSet()) {
    // An unmodified painting that already has a file is not written again.
    if (info->modified == 0) return 0;
    record.file = info->file;
    const gCString replaced = GetUiString(kReplacedExtensionText, 0);
    // GetUiString gives an empty text when the entry is missing; the file then keeps its
    // extension.
    if (!replaced.IsEmpty() && SameExtension(ExtensionOf(record.file), replaced))
      (void)record.file.SetExtension(PaintingExtension(), 1, kTypeCodeUnknown);  // a text copy
  } else {
    auto* locations =
        dynamic_cast<CKV3FileLocationManager*>(GetManager(UiManagerSlot::kFileLocation));
    if (locations == nullptr) {
      ReportError(kStatusBadParameter, AppText(kTextNoLocations));
      return 0;
    }
    gCFPath chosen;
    const gCStatus shown = locations->ShowFileDialog(kPaintingLocation, 0, &chosen,
                                                     info->name.Concat(PaintingExtension()), 0);
    // kStatusHandled means there is nothing more to tell the user, so the save ends without a
    // message.
    if (shown == kStatusHandled) return 0;
    if (shown != kStatusOk) {
      ReportError(shown, AppText(kTextDialogFailed));
      return 0;
    }
    record.file = gCFRef(chosen);
    // Only a newly chosen file renames the painting; a plain save keeps info->name.
    record.name = NameOf(chosen);
  }
  (void)ForwardToEngine(engine_msg::kKeepBackups, UiManagerFileCommandsPtr(this),
                        UiManagerFileCommandsPtr(&record));  // the notice
  // Sent after the kKeepBackups notice, which carries the same record, so that the engine hears of
  // the file before it is written.
  const auto saved = static_cast<uint32_t>(ForwardToEngine(engine_msg::kSavePainting,
                                                           UiManagerFileCommandsPtr(this),
                                                           UiManagerFileCommandsPtr(&record)));
  if (!IsSaved(saved)) ReportError(saved, AppText(kTextSaveFailed));
  return 0;
}

// Tries the sources in a fixed order: the caller's path, the path kept while the save prompt was
// up, then the dialog. *out is to be used only when the result is kStatusOk.
gCStatus CKV3UIManager::FindFileToOpen(const gCFPath* path, uint32_t location, gCFPath* out) {
  if (path != nullptr) {
    *out = *path;
    return kStatusOk;
  }
  if (pendingPath_.IsSet()) {
    *out = pendingPath_;
    // The kept path serves one open; left set, it would answer the next command in place of the
    // dialog.
    pendingPath_.Clear();
    return kStatusOk;
  }
  auto* locations =
      dynamic_cast<CKV3FileLocationManager*>(GetManager(UiManagerSlot::kFileLocation));
  if (locations == nullptr) {
    ReportError(kStatusBadParameter, AppText(kTextNoLocations));
    // The failure is already reported, and both callers return quietly on kStatusHandled, so it is
    // not shown twice.
    return kStatusHandled;
  }
  return locations->ShowFileDialog(location, 1, out, gCString(), 0);
}

// True tells the caller to return *result at once. That is 0 when a message or the save prompt
// took over, or the engine's code when the modified flag could not be read.
bool CKV3UIManager::StopsBeforeChoosing(uint32_t command, uint64_t promptMode, const gCFPath* path,
                                        uint32_t force, uint32_t* result) {
  *result = 0;
  const uint32_t script = FileHost().GetScriptState();
  if (script == 1 || script == 2) {
    FileHost().ShowNotWhileRecording(GetCommandText(command));
    return true;
  }
  uint32_t modified = 0;
  *result = static_cast<uint32_t>(ForwardToEngineNoFlag(engine_msg::kModifiedFlag,
                                                        UiManagerFileCommandsPtr(this),
                                                        UiManagerFileCommandsPtr(&modified)));
  if (*result != 0) return true;
  // Unsaved changes hold the command back unless the caller forces it or the prompt has already
  // been answered.
  if (modified == 0 || force != 0 || promptAnswered_) return false;
  // The path is kept for the command that follows the prompt. Clearing it when there is none stops
  // an older path from being opened instead.
  if (path != nullptr)
    pendingPath_ = *path;
  else
    pendingPath_.Clear();
  (void)ShowPanel(kSavePrompt, promptMode, this, 0);  // a prompt that cannot show opens nothing
  return true;
}

uint32_t CKV3UIManager::OpenPainting(const gCFPath* path, uint32_t force) {
  uint32_t stopped = 0;
  if (StopsBeforeChoosing(kCommandFileOpen, kPromptOpen, path, force, &stopped)) return stopped;
  gCFPath file;
  const gCStatus found = FindFileToOpen(path, kPaintingLocation, &file);
  if (found == kStatusHandled) return 0;
  if (found != kStatusOk) {
    ReportError(found, AppText(kTextDialogFailed));
    return 0;
  }
  CProjectInfo record;
  record.file = gCFRef(file);
  record.name = NameOf(file);
  AppStateRecord state;
  // Resumed right after the engine call and before the result is looked at, so a failed open
  // restores the app state too.
  SuspendAppState(state);
  const auto opened = static_cast<uint32_t>(ForwardToEngine(engine_msg::kOpenPainting,
                                                            UiManagerFileCommandsPtr(this),
                                                            UiManagerFileCommandsPtr(&record)));
  ResumeAppState(state);
  if (opened == 0) {
    (void)ForwardToUI(kMsgPaintingOpened, UiManagerFileCommandsPtr(this), 0);  // a notice
    if (CBackdrop* backdrop = GetBackdrop())
      backdrop->InvalidateRect({0, 0, backdrop->GetWidth(), backdrop->GetHeight()}, 1);
  } else if (opened != kStatusHandled) {
    // A bad parameter is shown as a read failure, a damaged file gets its own text, and
    // kStatusHandled was filtered out above.
    if (opened == kStatusBadParameter)
      ShowErrorMessage(kStatusReadWrite, AppText(kTextOpenFailed));
    else if (opened == kStatusInvalidFile)
      ShowErrorMessage(kStatusInvalidFile, AppText(kTextOpenDamaged));
    else
      ShowErrorMessage(opened, AppText(kTextOpenFailed));
  }
  return 0;
}

// force skips the save prompt, and a null path means the kept path or the dialog.
uint32_t CKV3UIManager::ImportFile(uint32_t force, const gCFPath* path) {
  uint32_t stopped = 0;
  if (StopsBeforeChoosing(kCommandFileImport, kPromptImport, path, force, &stopped)) return stopped;
  gCFPath file;
  const gCStatus found = FindFileToOpen(path, kImageLocation, &file);
  if (found == kStatusHandled) return 0;
  if (found != kStatusOk) {
    ShowErrorMessage(kStatusReadWrite, AppText(kTextImageDialog));
    return 0;
  }
  if (gCFPath::GetFileType(file) == kFileTypePsd) {
    // StopsBeforeChoosing has already let this import through. Passing 0 here would bring up the
    // save prompt after all when the import itself was forced.
    const uint32_t opened = OpenPainting(&file, 1);
    if (opened != 0) return opened;
    // Not the painting file it came from: a plain save must ask where to put it.
    (void)ForwardToEngine(engine_msg::kModified, UiManagerFileCommandsPtr(this), 0);  // a notice
    return 0;
  }
  gCProgress progress(100, AppText(kTextImporting), 0);
  const gCFRef ref(file);
  gCFile stream;
  const gCStatus open = stream.OpenExisting(&ref, FileAccessMode::kRead);
  if (open != kStatusOk) return open;
  CImage image;
  ImageResolution resolution{72, 72};
  if (LoadImageFromStream(&stream, &image, &resolution) != kStatusOk) {
    ShowErrorMessage(kStatusReadWrite, AppText(kTextOpenFailed));
    return 0;
  }
  const gCString name = NameOf(file);
  const uint32_t made = NewPaintingFromImage(&image, name, &progress);
  // Only this code, also given for an oversized image, gets its text here; the others are left to
  // the caller.
  if (made == kStatusNotWritten) {
    ShowErrorMessage(made, AppText(kTextOpenFailed));
    return 0;
  }
  if (made != 0) return made;
  if (FileHost().GetScriptState() == 1) return FileHost().RecordImportLayer(-1, &stream, name);
  return 0;
}

// Makes the canvas, places the image and renders, stopping at the first failure. The image is only
// lent: ImportFile passes a local that ends when it returns.
uint32_t CKV3UIManager::NewPaintingFromImage(CImage* image, const gCString& name,
                                             gCProgress* progress) {
  if (image == nullptr) return kStatusBadParameter;
  Progress(progress, 0.2f);
  // Small sides are raised one by one: a 30 x 200 image gives a 50 x 200 canvas. An image 40000
  // wide is refused with kStatusNotWritten before the engine or the UI hears of it.
  const uint32_t width = std::max<uint32_t>(static_cast<uint32_t>(image->GetWidth()), kLeastSide);
  const uint32_t height = std::max<uint32_t>(static_cast<uint32_t>(image->GetHeight()), kLeastSide);
  // A canvas cannot be bigger: the engine would make a smaller one and crop the image.
  if (width > kMostSide || height > kMostSide) return kStatusNotWritten;
  PaperSettings paper;
  if (!FileHost().GetCanvasPresetPaper(&paper))
    (void)ForwardToEngineNoFlag(
        engine_msg::kPaperSettings, static_cast<uint64_t>(int64_t{-1}),
        UiManagerFileCommandsPtr(&paper));  // without a canvas the defaults stay
  // Set after both sources of paper settings, so neither the preset nor the engine can bring
  // another opacity in.
  paper.opacity = 0;
  CProjectInfo info(width, height, name, gCString(), &paper);
  (void)ForwardToUI(kMsgPaintingFromImage, UiManagerFileCommandsPtr(this), 0);  // a notice
  CBackdrop* backdrop = GetBackdrop();
  auto invalidate = [backdrop] {
    if (backdrop != nullptr)
      backdrop->InvalidateRect({0, 0, backdrop->GetWidth(), backdrop->GetHeight()}, 0);
  };
  invalidate();
  // Each later step falls through to the matching SuspendUpdate(0) instead of returning early; a
  // return in between would leave the backdrop suspended.
  if (backdrop != nullptr) backdrop->SuspendUpdate(1);
  auto result = static_cast<uint32_t>(ForwardToEngine(
      engine_msg::kNewPainting, UiManagerFileCommandsPtr(this), UiManagerFileCommandsPtr(&info)));
  if (result == 0) {
    Progress(progress, 0.4f);
    result = static_cast<uint32_t>(ForwardToEngine(kMsgPlaceImage, UiManagerFileCommandsPtr(this),
                                                   UiManagerFileCommandsPtr(image)));
  }
  if (result == 0) {
    Progress(progress, 0.75f);
    result = static_cast<uint32_t>(
        ForwardToEngine(engine_msg::kRenderAgain, UiManagerFileCommandsPtr(this), 1));
  }
  if (result == 0) Progress(progress, 1.0f);
  if (backdrop != nullptr) backdrop->SuspendUpdate(0);
  if (result != 0) return result;
  invalidate();
  return 0;
}

uint32_t CKV3UIManager::ExportPainting() {
  auto* locations =
      dynamic_cast<CKV3FileLocationManager*>(GetManager(UiManagerSlot::kFileLocation));
  if (locations == nullptr) {
    ReportError(kStatusBadParameter, AppText(kTextNoLocations));
    return 0;
  }
  // Stays null if the engine does not answer; the dialog then opens with an empty suggested name.
  CProjectInfo* info = nullptr;
  (void)ForwardToEngineNoFlag(engine_msg::kPaintingInfo, UiManagerFileCommandsPtr(this),
                              UiManagerFileCommandsPtr(&info));  // a read
  gCFPath chosen;
  const gCStatus shown = locations->ShowFileDialog(kImageLocation, 0, &chosen,
                                                   info != nullptr ? info->name : gCString(), 0);
  if (shown == kStatusHandled) return 0;
  if (shown != kStatusOk) {
    ShowErrorMessage(kStatusReadWrite, AppText(kTextExportDialog));
    return 0;
  }
  return static_cast<uint32_t>(ForwardToEngine(engine_msg::kExportPainting,
                                               UiManagerFileCommandsPtr(this),
                                               UiManagerFileCommandsPtr(&chosen)));
}
