/*
 * Asks what to do with dropped picture files and runs the matching command once the dialog closes.
 * OnOpening copies the paths of the files it recognises into pictures_, and a button's id becomes
 * the close result. OnCleanup stores that result in chosen_, which OnClose switches on, so it has
 * to run before OnClose. Results that match no use, such as those of Cancel, Enter and Escape, run
 * no command.
 */
#include "ui/panes/CKV3DropDialog.h"

#include <algorithm>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;
using namespace drop_ids;

namespace {

// Room under the question for the two rows of uses, Cancel and the frame's margin.
constexpr int32_t kDropBelowQuestion = 180;

// 1 while a script records, 2 while one plays: no painting may be opened then.
uint32_t ScriptState() {
  // Without an engine of this type the state is 0, which counts as no script running and lets a
  // painting open.
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  return engine != nullptr ? engine->GetScriptManager().GetState() : 0;
}

}  // namespace

CKV3DropDialog::CKV3DropDialog() {
  paneId = kPane;
  titleTextId = kTitle;
  modal = 1;
  destroyWhenClosed = 1;
  titleBarMenu = 0;
  closeButton = 0;
}

CKV3DropDialog::~CKV3DropDialog() {
  DeleteControls(controls_);
  ClearPictures();
}

// The array holds the dialog's own copies of the paths, so emptying it must also delete them.
void CKV3DropDialog::ClearPictures() {
  for (gCFRef* picture : pictures_) delete picture;
  (void)pictures_.RemoveAll();
}

gCStatus CKV3DropDialog::OnKeyDown(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  auto* self = static_cast<CKV3DropDialog*>(pane);
  if (key == 27) {
    handledBy = widget;
    return self->Close(0, 1, 0);
  }
  if (key == 13) {
    handledBy = widget;
    // kEnterResult matches no case in OnClose, so Enter dismisses the dialog just as Escape does
    // with 0.
    return self->Close(0, 1, kEnterResult);
  }
  return 0;
}

gCStatus CKV3DropDialog::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 24;
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnKeyDown, this);
  const struct {
    uint32_t id, caption;
  } buttons[] = {{kOpenPainting, 3000000518u},
                 {kImportLayers, 3000000519u},
                 {kTracing, 3000000520u},
                 {kReferences, 3000000521u},
                 {kCancel, kCancelText}};
  for (const auto& b : buttons) (void)AddPushButton(tree, b.id, b.caption, this, controls_);
  auto* question = dynamic_cast<CTxWidget*>(tree->FindChildById(kQuestion));
  if (question == nullptr) return 24;
  gCString text;
  question->GetText(text);
  // The text is measured at the question's present width, so a longer wording wraps and makes the
  // dialog taller. The height must be set before the bounds are read for Resize: a question whose
  // bottom then lies at 120 gives a dialog 120+180 = 300 high.
  const int32_t height = question->GetTextRenderer().GetHeight(text, question->GetWidth());
  (void)question->SetHeight(std::max(height, 0), 0);
  (void)Resize(tree->GetWidth(), question->GetContentBounds().bottom + kDropBelowQuestion, 0);
  (void)SetColour(TintColour(), 0);
  return kStatusOk;
}

gCStatus CKV3DropDialog::SetColour(uint32_t colour, uint32_t redraw) {
  TintControls(controls_, colour, redraw, GetRootWidget());
  return kStatusOk;
}

gCStatus CKV3DropDialog::OnOpening(uint32_t, uint32_t, uint64_t files) {
  if (CWindowBase* main = GetMainWindow()) main->BringToTop();
  const auto* list = reinterpret_cast<const gCArray<gCFRef*>*>(files);
  // Opening without a list succeeds, but skips the reset, the centring and the sound below.
  if (list == nullptr) return kStatusOk;
  ClearPictures();
  for (const gCFRef* path : *list) {
    if (path == nullptr) continue;
    gCFile file;
    // One file that cannot be opened fails the whole opening, and the paths kept so far are
    // dropped. A file that opens but holds no known picture format is merely skipped, so pictures_
    // may end up empty.
    if (file.OpenExisting(path, FileAccessMode::kRead) != kStatusOk) {
      ClearPictures();
      return 24;
    }
    const bool picture = IsKnownImageFormat(&file);
    (void)file.Close();  // read only
    if (!picture) continue;
    // The list and its paths belong to the caller, while OnClose needs them later, hence the copy.
    // Until Add succeeds the array does not own it, so the failure branch deletes it separately.
    auto* kept = new gCFRef(*path);
    if (kept == nullptr || pictures_.Add(kept) != kStatusOk) {
      delete kept;
      ClearPictures();
      return 24;
    }
  }
  chosen_ = 0;
  ResetControls(controls_);
  CentreInMainWindow(*this, 0);
  PlaySound(*this, 2);
  return kStatusOk;
}

gCStatus CKV3DropDialog::OnOpened() {
  // The drop may have come from another program's window: the main window asks for attention.
  if (CWindowBase* main = GetMainWindow()) main->Flash();
  return kStatusOk;
}

int64_t CKV3DropDialog::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id != kMsgControlClick || a == 0) return 0;
  const uint32_t control = reinterpret_cast<CKV2Control*>(a)->GetControlId();
  // The test relies on the five button ids being consecutive, 128501 to 128505. A new button needs
  // an id inside that range or a wider test.
  if (control < kOpenPainting || control > kCancel) return 0;
  const gCStatus status = Close(0, 1, control);
  // Success is reported as 1, because 0 is what this method returns for events it does not take.
  return status == kStatusOk ? 1 : static_cast<int64_t>(status);
}

gCStatus CKV3DropDialog::OnCleanup(uint32_t, uint32_t, uint64_t result) {
  chosen_ = result;
  return kStatusOk;
}

// Files are opened anew here, and one that no longer opens is passed over. With firstOnly the loop
// ends after the first picture that opens, whatever the command made of it: if the first of three
// is gone, the second is used. The stream is a local closed after each command, so a command must
// finish reading before it returns.
void CKV3DropDialog::RunWithStreams(uint32_t command, bool firstOnly) {
  UiHost* host = GetUiHost();
  for (const gCFRef* picture : pictures_) {
    if (picture == nullptr) continue;
    gCFile file;
    if (file.OpenExisting(picture, FileAccessMode::kRead) != kStatusOk) continue;
    (void)host->HandleCommand(command, &file, nullptr);  // shows its own failures
    (void)file.Close();                                  // read only
    if (firstOnly) return;
  }
}

gCStatus CKV3DropDialog::OnClose() {
  switch (chosen_) {
    case kOpenPainting: {
      const uint32_t state = ScriptState();
      // Only opening a painting is refused while a script records or plays; the other uses do not
      // check the state.
      if (state == 1 || state == 2) {
        (void)GetUiHost()->ShowNotWhileRecording(GetUiHost()->GetCommandText(kFileNewCommand));
        break;
      }
      // This command gets the path itself, not an opened file as in RunWithStreams. The loop stops
      // at the first entry that is not null, without trying the next if the command fails.
      for (gCFRef* picture : pictures_) {
        if (picture == nullptr) continue;
        (void)GetUiHost()->HandleCommand(kFileImportFromStream, picture, nullptr);
        break;
      }
      break;
    }
    case kImportLayers:
      RunWithStreams(kLayerImportFromStream, false);
      break;
    case kTracing:
      RunWithStreams(kLoadTraceImageFromStream, true);
      break;
    case kReferences:
      RunWithStreams(kUserLoadReferenceImage, false);
      break;
    default:
      break;
  }
  return kStatusOk;
}
