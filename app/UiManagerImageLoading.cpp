// The image, stencil and gradient loading commands and the stream commands. The image commands
// work in two steps so a script can carry the image itself: the dialog step opens the chosen
// file and sends it as the matching stream command, whose step reads the image and uses it.
#include <cstdint>
#include <functional>
#include <memory>

#include "app/CKV3UIManager.h"
#include "app/FileCommandHost.h"
#include "app/StencilCommands.h"
#include "app/StencilRequest.h"
#include "app/detail/AppText.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace {

// Loads images, stencils, rulers, brushes and gradients from files the user picks. For image
// commands a method called without a stream goes to SendChosenImage, which opens the file and
// sends a stream command through HandleCommand; HandleStreamCommand then calls the same method
// again, now with the stream, and that second call does the work. Brushes and gradients skip the
// stream step and go to a pane or straight to the target. Where a script is being recorded, the
// layer, tracing, stencil and ruler steps also hand their work to the recorder.
template <class T>
uint64_t UiManagerImageLoadingPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// The stream commands.
constexpr uint32_t kReferenceFromStream = 0xB2DFA1D9u;
constexpr uint32_t kGrainFromStream = 0xB2DFA1DAu;
constexpr uint32_t kPickerFromStream = 0xB2DFA1DBu;
constexpr uint32_t kTracingFromStream = 0xB2DFA1DCu;
constexpr uint32_t kStencilFromStream = 0xB2DFA1DDu;
constexpr uint32_t kLayerFromStream = 0xB2DFA1DEu;
constexpr uint32_t kFileImportFromStream = 0xB2DFA1DFu;
// The reference manager makes a reference image from a stream it is sent.
constexpr uint32_t kMsgReferenceFromStream = 0xFF0010BAu;
// Where the dialogs of the image commands start.
constexpr uint32_t kLayerImageLocation = 0xFF00410Cu;
constexpr uint32_t kTracingLocation = 0xFF004102u;
constexpr uint32_t kPickerLocation = 0xFF004107u;
constexpr uint32_t kStencilLocation = 0xFF004108u;
constexpr uint32_t kBrushLocation = 0xFF004113u;
constexpr uint32_t kGradientLocation = 0xFF00411Au;
// The custom picker manager makes a picker from an image stream.
constexpr uint32_t kMsgPickerFromImage = 0xFF00110Du;
// A gradient pane takes a list of gradients.
constexpr uint32_t kMsgTakeGradients = 0xFF001180u;
// Panes: the Photoshop brush import and the Photoshop gradient import.
constexpr PaneId kBrushImportPane = 128800;
constexpr PaneId kGradientImportPane = 151000;
// Our own gradient files' extension.
constexpr uint32_t kGradientExtensionText = 150154u;
// A new tracing image starts at half scale, at the origin.
constexpr float kTracingStartScale = 0.5f;
// Texts of the failures, and the name of a layer made from an image.
constexpr uint32_t kTextNotImage = 3000000238u;
constexpr uint32_t kUiManagerImageLoadingTextImageDialog = 3000000240u;
constexpr uint32_t kTextUnreadable = 3000000242u;
constexpr uint32_t kUiManagerImageLoadingTextNoLocations = 3000000247u;
constexpr uint32_t kTextPaneNotMade = 3000000215u;
constexpr uint32_t kTextPaneNotOpened = 3000000216u;
constexpr uint32_t kTextImportedLayer = 3000000530u;

// A-Z folded to a-z, nothing else: the extensions are plain letters.
bool SameLettersNoCase(const gCString& a, const gCString& b) {
  // Equal lengths let the loop below index both strings by the length of a.
  if (a.GetLength() != b.GetLength()) return false;
  auto fold = [](char16_t c) -> char16_t {
    // For example u'Q' is 81, and 81 - 65 + 97 gives 113, which is u'q'.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  };
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (fold(a.CharAt(i)) != fold(b.CharAt(i))) return false;
  return true;
}

// Null when the slot is empty or holds another type; each caller checks for it.
CKV3FileLocationManager* Locations(const CKV3UIManager& manager) {
  return dynamic_cast<CKV3FileLocationManager*>(manager.GetManager(UiManagerSlot::kFileLocation));
}

}  // namespace

// The dialog step shared by the image commands. layerImport chooses how failures are shown,
// beforeSend runs just ahead of the stream command, and a non-null request travels as the
// parameter in place of the bare file.
uint32_t CKV3UIManager::SendChosenImage(uint32_t location, uint32_t command, bool layerImport,
                                        const std::function<void(const gCFPath&)>& beforeSend,
                                        StencilRequest* request) {
  CKV3FileLocationManager* locations = Locations(*this);
  if (locations == nullptr) {
    ReportError(kStatusBadParameter, AppText(kUiManagerImageLoadingTextNoLocations));
    return 0;
  }
  gCFPath path;
  const gCStatus shown = locations->ShowFileDialog(location, 1, &path, gCString(), 0);
  if (shown == kStatusHandled) return 0;
  if (shown != kStatusOk) {
    if (layerImport)
      ShowErrorMessage(kStatusReadWrite, AppText(kUiManagerImageLoadingTextImageDialog));
    else
      ReportError(shown, AppText(kTextUnreadable));
    return 0;
  }
  const gCFRef ref(path);
  gCFile file;
  const gCStatus opened = file.OpenExisting(&ref, FileAccessMode::kRead);
  if (opened != kStatusOk) {
    // A layer import leaves this message to the dispatcher by returning a code; the others report
    // here and return 0.
    if (layerImport) return kStatusReadWrite;
    ReportError(opened, AppText(kTextUnreadable));
    return 0;
  }
  // Nothing rewinds the file after this check, so the stream step reads from wherever the check
  // leaves it.
  if (!IsKnownImageFormat(&file)) {
    if (layerImport)
      ShowErrorMessage(kStatusReadWrite, AppText(kTextNotImage));
    else
      ReportError(kStatusCreateFailed, AppText(kTextNotImage));
    return 0;
  }
  // Runs only for a file that opened and was recognised, so a cancelled or failed choice changes
  // no settings.
  if (beforeSend) beforeSend(path);
  // The file is a local and closes on return, so the stream command must finish with it during
  // this call. HandleCommand shows a failure of that step itself and returns 0, so the outer
  // command does not show it again.
  if (request == nullptr) return HandleCommand(command, &file, this);
  // Lent for the length of the command. A stream left in the request would dangle, and would make
  // LoadStencil skip the dialog next time.
  request->stream = &file;
  const uint32_t result = HandleCommand(command, request, this);
  request->stream = nullptr;  // the file closes here
  return result;
}

// A null stream asks for a file; the call comes back through kLayerFromStream with the stream set.
uint32_t CKV3UIManager::ImportImageToLayer(gCStream* stream) {
  if (stream == nullptr)
    return SendChosenImage(kLayerImageLocation, kLayerFromStream, true, {}, nullptr);
  std::unique_ptr<CImage> image(new CImage());
  if (!image) return kStatusNoMemory;
  if (LoadImageFromStream(stream, image.get()) != kStatusOk) {
    ShowErrorMessage(kStatusReadWrite, AppText(kTextNotImage));
    return 0;
  }
  // Stays -1 if the engine does not answer, and is read before placing, so the script records the
  // layer that was current before the image arrived.
  int32_t layer = -1;
  (void)ForwardToEngineNoFlag(kMsgCurrentLayer, UiManagerImageLoadingPtr(this),
                              UiManagerImageLoadingPtr(&layer));  // a read
  if (FileHost().GetScriptState() == 1)
    (void)FileHost().RecordImportLayer(layer, stream, AppText(kTextImportedLayer));
  // The engine's canvas owns the image from the moment it hears of it, placed or not.
  if (GetEngineCommandTarget() == nullptr) return kStatusInvalidObject;
  // release() gives up ownership in the call itself, so the image must not be touched here
  // afterwards, even on failure.
  const auto placed =
      static_cast<uint32_t>(ForwardToEngine(kMsgPlaceImageAsLayer, UiManagerImageLoadingPtr(this),
                                            UiManagerImageLoadingPtr(image.release())));
  if (placed != 0) return placed;
  // Reached only once the image is placed; a failed placement asks for no rendering.
  return static_cast<uint32_t>(ForwardToUI(kMsgRenderAgain, UiManagerImageLoadingPtr(this), 1));
}

// The dialog pass sends scale, offset and path before the stream command, so the engine has them
// when the image loads.
uint32_t CKV3UIManager::LoadTracingImage(gCStream* stream) {
  if (stream == nullptr) {
    return SendChosenImage(
        kTracingLocation, kTracingFromStream, false,
        [this](const gCFPath& path) {
          // The engine gets the addresses of these locals, which are valid only while each message
          // is handled.
          float scale = kTracingStartScale;
          IPoint offset{0, 0};
          gCString text;
          path.GetFullPath(&text);
          // Settings of the tracing image to come: nothing to report.
          (void)ForwardToEngine(tracingmsg::kScale, UiManagerImageLoadingPtr(this),
                                UiManagerImageLoadingPtr(&scale));
          (void)ForwardToEngine(tracingmsg::kOffset, UiManagerImageLoadingPtr(this),
                                UiManagerImageLoadingPtr(&offset));
          (void)ForwardToEngine(tracingmsg::kPath, UiManagerImageLoadingPtr(this),
                                UiManagerImageLoadingPtr(&text));
        },
        nullptr);
  }
  gCProgress progress(100, gCString(), 0);
  auto result = static_cast<uint32_t>(ForwardToEngine(tracingmsg::kLoadFromStream,
                                                      UiManagerImageLoadingPtr(this),
                                                      UiManagerImageLoadingPtr(stream)));
  if (result != 0) return result;
  (void)progress.SetFraction(0.5f);  // only a report
  // The image is shown only after it has loaded, and recorded only after both steps succeed, so a
  // script never holds a tracing image that failed.
  result =
      static_cast<uint32_t>(ForwardToEngine(tracingmsg::kShown, UiManagerImageLoadingPtr(this), 1));
  if (result != 0) return result;
  if (FileHost().GetScriptState() == 1) return FileHost().RecordLoadTraceImage(stream);
  return 0;
}

uint32_t CKV3UIManager::LoadCustomPicker(gCStream* stream) {
  if (stream == nullptr)
    return SendChosenImage(kPickerLocation, kPickerFromStream, false, {}, nullptr);
  return static_cast<uint32_t>(ForwardToUI(kMsgPickerFromImage, UiManagerImageLoadingPtr(this),
                                           UiManagerImageLoadingPtr(stream)));
}

// The request carries kind, name and position in and the made stencil out. A cancelled dialog
// returns before widget is touched, so a caller that tests widget must set it to null beforehand.
uint32_t CKV3UIManager::LoadStencil(StencilRequest* request) {
  if (request == nullptr) return kStatusBadParameter;
  if (request->stream == nullptr)
    return SendChosenImage(kStencilLocation, kStencilFromStream, false, {}, request);
  // From here each early return leaves widget null.
  request->widget = nullptr;
  auto* stencils = dynamic_cast<CKV3FrisketManager*>(GetManager(UiManagerSlot::kStencil));
  std::unique_ptr<CImage8> image(new CImage8());
  if (!image) return 0;
  // Kept because decoding moves the stream; the recorder needs it back at this point. If Tell
  // fails with a negative value, the recording starts from 0.
  const int64_t start = request->stream->Tell();
  const gCStatus read = LoadImageFromStream(request->stream, image.get());
  if (read != kStatusOk) {
    ReportError(read, AppText(kTextNotImage));
    return 0;
  }
  if (stencils == nullptr) return 0;
  IPoint position{request->x, request->y};
  // A stencil dropped under the pointer is announced by the drag that places it.
  const bool underPointer = request->x == -2 && request->y == -2;
  // The stencil takes the image over, even when it cannot be made.
  CFrisketWidget* stencil =
      stencils->AddFrisket(image.release(), 0, request->kind, position, request->name);
  // Null when the stencil could not be made; the announcement and the recording are then skipped
  // while the command still returns 0.
  request->widget = stencil;
  if (stencil != nullptr && !underPointer)
    (void)stencils->ForwardToEngine(kMsgFrisketAdded, stencil);
  EngineScriptManager* script = ScriptRecorder();
  if (stencil != nullptr && script != nullptr && script->GetState() == 1) {
    // The recorder writes the image's bytes as they were read.
    (void)request->stream->Seek(static_cast<uint64_t>(start < 0 ? 0 : start));
    script->RecordFrisketLoaded(stencil, request->stream);
  }
  return 0;
}

// Needs neither a dialog nor a stream, since a ruler has no image. A null request is allowed and
// gives position (-1, -1).
uint32_t CKV3UIManager::CreateRulerAtPoint(StencilRequest* request) {
  IPoint position{-1, -1};
  if (request != nullptr) position = {request->x, request->y};
  auto* stencils = dynamic_cast<CKV3FrisketManager*>(GetManager(UiManagerSlot::kStencil));
  if (stencils == nullptr) return kStatusBadParameter;
  CFrisketWidget* ruler = stencils->AddFrisket(nullptr, 1, 1, position, gCString());
  // Announced at every position, unlike a stencil dropped at (-2, -2).
  if (ruler != nullptr) (void)stencils->ForwardToEngine(kMsgFrisketAdded, ruler);
  if (request != nullptr) request->widget = ruler;
  EngineScriptManager* script = ScriptRecorder();
  // The null stream goes with the null image above: there are no image bytes to record.
  if (ruler != nullptr && script != nullptr && script->GetState() == 1)
    script->RecordFrisketLoaded(ruler, nullptr);
  return 0;
}

uint32_t CKV3UIManager::ImportPSBrush() {
  CKV3FileLocationManager* locations = Locations(*this);
  if (locations == nullptr) {
    ReportError(kStatusBadParameter, AppText(kUiManagerImageLoadingTextNoLocations));
    return 0;
  }
  gCFPath path;
  const gCStatus shown = locations->ShowFileDialog(kBrushLocation, 1, &path, gCString(), 0);
  if (shown == kStatusHandled) return 0;
  if (shown != kStatusOk) {
    ReportError(shown, AppText(kTextUnreadable));
    return 0;
  }
  // Done only after a file is chosen, so cancelling leaves the pop-up open.
  ClosePopupPanel();
  // With 0 as third argument GetPanel only looks for the pane; with 1, below, it makes it. If the
  // pane is already up, the chosen path is dropped.
  if (GetPanel(kBrushImportPane, this, 0, nullptr) != nullptr) return 0;  // already up
  if (GetPanel(kBrushImportPane, this, 1, nullptr) == nullptr) {
    ShowErrorMessage(kStatusCreateFailed, AppText(kTextPaneNotMade));
    return 0;
  }
  // The pane gets the address of a local path, valid only until this method returns.
  if (ShowPanel(kBrushImportPane, UiManagerImageLoadingPtr(&path), this, 0) != kStatusOk)
    ShowErrorMessage(kStatusCreateFailed, AppText(kTextPaneNotOpened));
  return 0;
}

// Reads our own gradient files here and sends them to the target; other files go to the import
// pane together with value. Without a target nothing happens, not even the dialog.
uint32_t CKV3UIManager::LoadGradientFile(gCCmdTarget* target, uint32_t value) {
  if (target == nullptr) return 0;
  CKV3FileLocationManager* locations = Locations(*this);
  if (locations == nullptr) {
    ReportError(kStatusBadParameter, AppText(kUiManagerImageLoadingTextNoLocations));
    return 0;
  }
  gCFPath path;
  const gCStatus shown = locations->ShowFileDialog(kGradientLocation, 1, &path, gCString(), 0);
  if (shown == kStatusHandled) return 0;
  if (shown != kStatusOk) return shown;
  gCString extension;
  path.GetExtension(&extension);
  // Both extensions get a leading dot before they are compared, so "abc" becomes ".abc" and
  // matches a text written either way.
  if (extension.CharAt(0) != u'.') extension = gCString(u".").Concat(extension);
  gCString own = GetUiString(kGradientExtensionText, 0);
  if (!own.IsEmpty() && own.CharAt(0) != u'.') own = gCString(u".").Concat(own);
  // If the extension text is missing, own is empty and the file goes to the import pane.
  if (!own.IsEmpty() && SameLettersNoCase(extension, own)) {
    const gCFRef ref(path);
    gCFile file;
    gCStatus status = file.OpenExisting(&ref, FileAccessMode::kRead);
    gCArray<CGradientDef> gradients;
    // Each step runs only if the one before succeeded, so gradients[0] is not touched unless the
    // list has its one entry.
    if (status == kStatusOk) status = ResizeGradientList(&gradients, 1);
    if (status == kStatusOk) status = ReadGradientFile(&gradients[0], &file);
    if (status != kStatusOk) {
      ReportError(status, AppText(kTextUnreadable));
      return 0;
    }
    // The target copies what it keeps.
    (void)target->HandleMessage(kMsgTakeGradients, UiManagerImageLoadingPtr(this),
                                UiManagerImageLoadingPtr(&gradients), 1);
    return 0;
  }
  CKV4PSGradientImportSetup setup;
  setup.file = gCFRef(path);
  setup.value = value;
  const gCStatus opened =
      ShowPanel(kGradientImportPane, UiManagerImageLoadingPtr(&setup), target, 0);
  if (opened != kStatusOk) ReportError(opened, AppText(kTextPaneNotOpened));
  return 0;
}

// The type behind parameters depends on the id: a stream for most cases, but a StencilRequest for
// stencils and a path for the file import. A sender that passes the wrong type is not caught here.
uint32_t CKV3UIManager::HandleStreamCommand(uint32_t id, void* parameters) {
  auto* stream = static_cast<gCStream*>(parameters);
  switch (id) {
    case kReferenceFromStream:
      return static_cast<uint32_t>(ForwardToEngine(kMsgReferenceFromStream,
                                                   UiManagerImageLoadingPtr(this),
                                                   UiManagerImageLoadingPtr(stream)));
    case kGrainFromStream:
      return FileHost().LoadGrainFromStream(stream);
    case kPickerFromStream:
      // A null stream in this and the tracing and layer cases opens the dialog instead of failing.
      return LoadCustomPicker(stream);
    case kTracingFromStream:
      return LoadTracingImage(stream);
    case kStencilFromStream:
      return LoadStencil(static_cast<StencilRequest*>(parameters));
    case kLayerFromStream:
      return ImportImageToLayer(stream);
    case kFileImportFromStream:
      // Force 0 keeps the save prompt for unsaved changes, and a null path leads to the kept path
      // or the dialog.
      return ImportFile(0, static_cast<const gCFPath*>(parameters));
    default:
      // Unknown ids are ignored: HandleCommand shows nothing for 0.
      return 0;
  }
}

// The manager belongs to the engine, so do not delete the pointer or keep it beyond the engine's
// life. It is null when there is no engine target or the target is not a CDWXBackbone.
EngineScriptManager* CurrentEngineScriptManager() {
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  return engine != nullptr ? &engine->GetScriptManager() : nullptr;
}
