/*
 * Gathers a name, author, comment and preview picture for a recording, copies them into the
 * script's header and asks the manager to stop and save. A click on a text field opens a prompt
 * tagged with the field's id; the answer comes back through OnPaneMessage to the same edit method,
 * this time with apply set. The texts live in name_, author_ and comment_, while the picture lives
 * in the preview widget, marked by its user data. The pane listens for dropped files from
 * OnOpening until OnCleanup, and openParameter_ carries the opener's request from one to the
 * other.
 */
#include "ui/panes/script/CKV3ScriptSaver.h"

#include <algorithm>
#include <memory>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptManagerMessages.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace {

// A null widget or one that is not a text widget is skipped, so lookup results can be passed in
// unchecked.
void SetSaverLabel(CWidget* widget, const gCString& text) {
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) (void)label->SetText(text, 1, 0);
}

CWidget* SaverContentChild(CWidget* content, uint32_t id) {
  return content != nullptr ? content->FindChildById(id) : nullptr;
}

}  // namespace

CKV3ScriptSaver::CKV3ScriptSaver() {
  contentId = saver_ids::kPane;
  titleTextId = saver_ids::kPane;
  modal = 1;
  destroyWhenClosed = 1;
}

// After a normal close OnCleanup has already taken the listener off, and this call is a repeat.
CKV3ScriptSaver::~CKV3ScriptSaver() {
  // A saver deleted without its close (the interface shutting down) leaves no listener behind.
  if (CKV3DropManager* drops = GetUiDataManagers().GetDrops()) (void)drops->RemoveListener(this);
}

// Stacks preview, name group and comment group from top to bottom, with y holding the bottom of
// what is placed so far. A block the resource lacks takes no room.
gCStatus CKV3ScriptSaver::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusCreateFailed;
  // The control takes its widget's id, which is what OnControlChanged switches on. It belongs to
  // the pane once AddControl succeeds; if attaching or adding fails it is deleted here.
  const auto button = [this](CWidget* widget) {
    if (widget == nullptr) return;
    auto* made = new CKV2Button();
    if (made == nullptr) return;
    made->SetWidget(widget);
    made->SetOwner(this);
    made->SetControlId(widget->GetId());
    if (made->Attach(0) != 0 || AddControl(made) != 0) delete made;
  };
  int32_t y = 0;
  if (CWidget* preview = content->FindChildById(saver_ids::kPreview)) {
    button(preview);
    y = preview->GetPosition().y + preview->GetHeight();
  }
  if (CWidget* group = content->FindChildById(saver_ids::kNameGroup)) {
    (void)group->SetY(y, 0);
    y += group->GetHeight();
    for (uint32_t id : {saver_ids::kName, saver_ids::kAuthor}) {
      CWidget* label = group->FindChildById(id);
      if (label == nullptr) continue;
      SetSaverLabel(label, dialogs::AppText(id == saver_ids::kName ? saver_ids::kNameHint
                                                                   : saver_ids::kAuthorHint));
      label->SetOpacity(saver_ids::kLabelOpacity, 0);
      label->SetActive(1);
      button(label);
    }
  }
  if (CWidget* group = content->FindChildById(saver_ids::kCommentGroup)) {
    (void)group->SetY(y, 0);
    y += group->GetHeight();
    // The whole group is the button, so clicks arrive as kCommentGroup, while the prompt for it is
    // tagged kComment.
    button(group);
    SetSaverLabel(group->FindChildById(saver_ids::kCommentHint),
                  dialogs::AppText(saver_ids::kCommentHintText));
    // There is no comment yet, so the hint stands alone; EditComment swaps the two later.
    if (CWidget* text = group->FindChildById(saver_ids::kComment)) text->SetVisible(0, 0);
  }
  (void)content->SetHeight(std::max(y - 1, 1), 0);
  (void)FitHeightToContent(0);
  (void)CKV3Pane::SetColour(dialogs::TintColour(), 0);
  return kStatusOk;
}

gCStatus CKV3ScriptSaver::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls()) (void)control->SetColour(&colour);
  return kStatusOk;
}

gCStatus CKV3ScriptSaver::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  if (CKV3DropManager* drops = GetUiDataManagers().GetDrops())
    (void)drops->AddListener(this);  // once: a second call keeps the first
  dialogs::ResetControls(Controls());
  dialogs::PlaySound(*this, 2);
  // Kept for OnCleanup, which closes the record strip as well when this is kFromCloseBox.
  openParameter_ = static_cast<uint32_t>(openParameter);
  return 0;
}

gCStatus CKV3ScriptSaver::OnCleanup(uint32_t, uint32_t, uint64_t) {
  if (CKV3DropManager* drops = GetUiDataManagers().GetDrops()) (void)drops->RemoveListener(this);
  if (CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay())
    if (overlay->IsVisible()) (void)overlay->StartAnimation();
  // The strip answered its own close box with 2 and stayed open for the saver, so the close the
  // user asked for happens here. OnQuestionAnswer clears the parameter when recording goes on, and
  // the strip then stays.
  if (openParameter_ == strip_ids::kFromCloseBox)
    if (UiHost* host = GetUiHost())
      if (auto* strip =
              dynamic_cast<CKV3Pane*>(host->GetPanel(strip_ids::kRecordStrip, nullptr, 0, nullptr)))
        (void)strip->Close(1, 1, 0);
  return 0;
}

// Clicks start an edit: apply 0 opens the prompt and ignores the empty text, and a null picture
// makes SetPreviewImage ask for a file.
int64_t CKV3ScriptSaver::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case saver_ids::kName:
      return EditScriptName(gCString(), 0);
    case saver_ids::kAuthor:
      return EditAuthorName(gCString(), 0);
    case saver_ids::kPreview:
      return SetPreviewImage(nullptr);
    case saver_ids::kCommentGroup:
      return EditComment(gCString(), 0);
    default:
      return 0;
  }
}

void CKV3ScriptSaver::AskText(uint32_t labelId, const gCString& start, uint32_t title,
                              int32_t limit, bool manyLines) {
  // Stays at -1, -1 when there is no application object to give the pointer's position.
  IPoint at{-1, -1};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  // The prompt also takes labelId along in its custom items. OnPromptAnswer has nothing else to
  // tell a name from an author or a comment, so a prompt opened without it would have its answer
  // dropped.
  CKV3StringPromptSetup prompt(0xFFFFFFFFu, at, start, -1, dialogs::AppText(title), limit);
  (void)AddCustomData(&prompt.customItems, saver_ids::kKeyLabel, labelId);
  if (UiHost* host = GetUiHost())
    (void)host->HandleCommand(
        manyLines ? saver_ids::kCmdManyLinePrompt : saver_ids::kCmdStringPrompt, &prompt, this);
}

// Called twice for one edit: with apply 0 it only opens the prompt and name_ stays as it is; with
// apply nonzero it stores the answer. The untitled text is just a starting value, so name_ remains
// empty if no answer comes.
gCStatus CKV3ScriptSaver::EditScriptName(const gCString& text, uint32_t apply) {
  if (apply == 0) {
    AskText(saver_ids::kName, name_.IsEmpty() ? dialogs::AppText(saver_ids::kUntitled) : name_,
            saver_ids::kNameTitle, -1, false);
    return 0;
  }
  // An empty answer is accepted and clears the name, which brings the hint back.
  name_ = text;
  SetSaverLabel(SaverContentChild(GetContentWidget(), saver_ids::kName),
                name_.IsEmpty() ? dialogs::AppText(saver_ids::kNameHint) : name_);
  if (CWidget* tree = GetRootWidget()) tree->Update();
  return 0;
}

// Works in the same two steps as EditScriptName. The byline text has two parts: part 1 is the
// starting value in the prompt, part 0 the lead put before the name on the label.
gCStatus CKV3ScriptSaver::EditAuthorName(const gCString& text, uint32_t apply) {
  if (apply == 0) {
    AskText(saver_ids::kAuthor,
            author_.IsEmpty() ? dialogs::AppText(saver_ids::kByline, 1) : author_,
            saver_ids::kAuthorTitle, -1, false);
    return 0;
  }
  author_ = text;
  // The lead is for display only; author_, and with it the header, keeps the text as it was
  // entered.
  SetSaverLabel(SaverContentChild(GetContentWidget(), saver_ids::kAuthor),
                author_.IsEmpty() ? dialogs::AppText(saver_ids::kAuthorHint)
                                  : dialogs::AppText(saver_ids::kByline, 0).Concat(author_));
  if (CWidget* tree = GetRootWidget()) tree->Update();
  return 0;
}

gCStatus CKV3ScriptSaver::EditComment(const gCString& text, uint32_t apply) {
  if (apply == 0) {
    AskText(saver_ids::kComment,
            comment_.IsEmpty() ? dialogs::AppText(saver_ids::kCommentStart) : comment_,
            saver_ids::kCommentTitle, saver_ids::kCommentLimit, true);
    return 0;
  }
  comment_ = text;
  CWidget* group = SaverContentChild(GetContentWidget(), saver_ids::kCommentGroup);
  if (group != nullptr) {
    CWidget* shown = group->FindChildById(saver_ids::kComment);
    CWidget* hint = group->FindChildById(saver_ids::kCommentHint);
    // Comment and hint share the group, and exactly one of them is meant to show, depending on
    // whether the comment is empty.
    if (shown != nullptr) {
      SetSaverLabel(shown, comment_);
      shown->SetVisible(comment_.IsEmpty() ? 0 : 1, 0);
    }
    if (hint != nullptr) hint->SetVisible(comment_.IsEmpty() ? 1 : 0, 0);
  }
  // A comment changes the group's height, so the dialog is laid out again, where the name and
  // author need only a redraw.
  LayoutContents();
  return 0;
}

// Places the visible blocks again after a comment edit. With a preview ending at 200, a name group
// 50 high and a comment group 40 high, y reaches 290 and the content becomes 289 high. The height
// is kept at 1 or more, even if nothing is visible.
void CKV3ScriptSaver::LayoutContents() {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return;
  int32_t y = 0;
  CWidget* preview = content->FindChildById(saver_ids::kPreview);
  if (preview != nullptr && preview->IsVisible() != 0)
    y = preview->GetPosition().y + preview->GetHeight();
  CWidget* names = content->FindChildById(saver_ids::kNameGroup);
  if (names != nullptr && names->IsVisible() != 0) {
    (void)names->SetY(y, 0);
    y += names->GetHeight();
  }
  CWidget* group = content->FindChildById(saver_ids::kCommentGroup);
  if (group != nullptr && group->IsVisible() != 0) {
    (void)group->SetY(y, 0);
    auto* text = dynamic_cast<CTxWidget*>(group->FindChildById(saver_ids::kComment));
    if (comment_.IsEmpty() || text == nullptr) {
      (void)group->SetHeight(saver_ids::kEmptyCommentHeight, 0);
    } else {
      // The label keeps the height it is given: sized to its text it would grow past the cut.
      text->SetSizeToText(0);
      (void)text->SetText(comment_, 1, 0);
      // Measured at the label's present width and then cut at kCommentMaxHeight. The group ends 7
      // below the label: a label at y 10 that needs 60, if that is under the cut, gives a group 77
      // high.
      const int32_t needed = text->GetTextRenderer().GetHeight(comment_, text->GetWidth());
      (void)text->SetHeight(std::min(needed, saver_ids::kCommentMaxHeight), 0);
      (void)group->SetHeight(text->GetPosition().y + text->GetHeight() + 7, 0);
    }
    y += group->GetHeight();
  }
  (void)content->SetHeight(std::max(y - 1, 1), 0);
  (void)FitHeightToContent(1);
}

// The mark is set by SetPreviewImage after a picture has been accepted. An image in the widget
// does not count without it, so Dismiss saves only a picture the user supplied.
bool CKV3ScriptSaver::HasPreview() const {
  CWidget* content = GetContentWidget();
  CWidget* preview = content != nullptr ? content->FindChildById(saver_ids::kPreview) : nullptr;
  return preview != nullptr && preview->GetUserData(0) == 1;
}

// Shows the given picture, or with null asks for a file first. Failures are reported here and 0 is
// returned all the same; the earlier preview and its mark are then left in place.
gCStatus CKV3ScriptSaver::SetPreviewImage(const CImage* image) {
  CWidget* content = GetContentWidget();
  auto* preview = dynamic_cast<CImWidget*>(SaverContentChild(content, saver_ids::kPreview));
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (preview == nullptr || locations == nullptr) return 0;
  // Declared outside the branch because image points to it until the scaling below is done.
  CImage loaded;
  if (image == nullptr) {
    gCFPath path;
    const gCStatus chosen =
        locations->ShowFileDialog(saver_ids::kPreviewLocation, 1, &path, gCString(), 0);
    // Ends quietly; other failures of the dialog are reported.
    if (chosen == kStatusHandled) return 0;
    if (chosen != kStatusOk) {
      ReportError(chosen, dialogs::AppText(saver_ids::kDialogFailed));
      return 0;
    }
    gCString name;
    path.GetPath(&name);
    if (const gCStatus read = LoadImageFromFile(gCFRef(name), &loaded); read != kStatusOk) {
      ReportError(read, dialogs::AppText(saver_ids::kImageUnreadable));
      return 0;
    }
    image = &loaded;
  }
  // The preview keeps a copy at its own size; the picture itself is not kept.
  auto scaled = std::make_unique<CImage>(preview->GetWidth(), preview->GetHeight());
  const gCStatus made = scaled->IsAllocated()
                            ? ScaleImageBilinear(scaled.get(), const_cast<CImage*>(image))
                            : kStatusNoMemory;
  // The scaled copy is owned here until SetImage succeeds, so each failure frees it. Only after
  // that is it released to the widget; releasing earlier would leak it on failure. If scaling
  // worked and SetImage did not, kStatusNoMemory is what gets reported.
  if (made != kStatusOk || preview->SetImage(scaled.get(), 0, 0) != kStatusOk) {
    ReportError(made != kStatusOk ? made : kStatusNoMemory,
                dialogs::AppText(saver_ids::kImageNotMade));
    return 0;
  }
  (void)scaled.release();  // the widget's now
  (void)preview->SetUserData(0, 1);
  if (CWidget* hint = preview->FindChildById(saver_ids::kPreviewHint)) hint->SetVisible(0, 0);
  preview->Update();
  return 0;
}

// Uses the first dropped path and ignores the rest. A drop without paths or without a target is
// left alone.
gCStatus CKV3ScriptSaver::OnDrop(CKV3DropManagerEvent* event) {
  if (event == nullptr || event->paths == nullptr || event->paths->Count() < 1 ||
      event->target == nullptr)
    return 0;
  CWidget* root = GetRootWidget();
  bool inside = false;
  // Climbs from the target through its parents; the drop belongs to this dialog only if the climb
  // meets its root. Otherwise handled is left as it was.
  for (CWidget* w = event->target; w != nullptr && !inside; w = w->GetParent()) inside = w == root;
  if (!inside) return 0;
  // Set for a drop anywhere in the dialog, though only one directly on the preview widget is used.
  event->handled = 1;
  if (event->target->GetId() != saver_ids::kPreview) return 0;
  gCString path;
  (*event->paths)[0]->GetPath(&path);
  gCFile file;
  const gCFRef ref(path);
  if (file.OpenExisting(&ref, FileAccessMode::kRead) != kStatusOk) return 0;
  // A file that will not open or is of no known format is passed over without a message; a known
  // format that fails to load is reported.
  if (!IsKnownImageFormat(&file)) {
    (void)file.Close();  // read only
    return 0;
  }
  CImage image;
  const gCStatus read = LoadImageFromStream(&file, &image);
  (void)file.Close();  // read only
  if (read != kStatusOk) {
    ReportError(read, dialogs::AppText(saver_ids::kImageUnreadable));
    return 0;
  }
  // A local image will do, since SetPreviewImage keeps only its own scaled copy.
  return SetPreviewImage(&image);
}

// Finds the field through the label id that AskText attached. A sender that is not a pane or
// carries no such label is ignored.
void CKV3ScriptSaver::OnPromptAnswer(gCCmdTarget* sender, const gCString& text) {
  auto* prompt = dynamic_cast<CKV3Pane*>(sender);
  const CKV4DialogCustomData* label =
      prompt != nullptr ? prompt->FindCommandParam(saver_ids::kKeyLabel) : nullptr;
  if (label == nullptr) return;
  switch (static_cast<uint32_t>(label->value)) {
    case saver_ids::kName:
      (void)EditScriptName(text, 1);
      return;
    case saver_ids::kAuthor:
      (void)EditAuthorName(text, 1);
      return;
    case saver_ids::kComment:
      (void)EditComment(text, 1);
      return;
    default:
      return;
  }
}

// 1 resumes the recording and closes the saver; 0 drops a recording in progress to idle, asks for
// the notes to close and closes the saver. Other answers change nothing and leave the saver open.
void CKV3ScriptSaver::OnQuestionAnswer(int64_t answer) {
  CScriptManager* script = NoteScriptManager();
  if (answer == 1) {
    if (script != nullptr) (void)script->SetPaused(false);
    // Cleared before Close, as OnCleanup would otherwise close the strip of a recording that is
    // going on.
    if (openParameter_ == strip_ids::kFromCloseBox) openParameter_ = 0;
    (void)Close(0, 1, 0);
  } else if (answer == 0) {
    if (script != nullptr &&
        (script->GetState() == kScriptRecordingOn || script->GetState() == kScriptRecordingPaused))
      script->SetScriptState(kScriptIdle);
    (void)ForwardToUI(strip_ids::kMsgCloseNotes, 0, static_cast<uint64_t>(-1));
    (void)Close(0, 1, 0);
  }
}

int64_t CKV3ScriptSaver::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case saver_ids::kMsgPromptAnswer:
      // Here a is the prompt and b points to its text. Without a text nothing is applied, but the
      // message still counts as dealt with.
      if (b != 0)
        OnPromptAnswer(reinterpret_cast<gCCmdTarget*>(a), *reinterpret_cast<const gCString*>(b));
      return 3;
    case kMsgPaneAnswer: {
      auto* dialog = dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
      // Answers from dialogs other than the saver's question are not taken.
      if (dialog == nullptr || dialog->paneId != saver_ids::kQuestion) return 0;
      OnQuestionAnswer(static_cast<int64_t>(b));
      return 3;
    }
    case kMsgFilesDropped:
      (void)OnDrop(reinterpret_cast<CKV3DropManagerEvent*>(b));
      return 3;
    default:
      return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
  }
}

// The state goes to idle before the script is closed. A script that is neither recording nor
// paused skips that step and is only closed.
void CKV3ScriptSaver::DiscardRecording() {
  CScriptManager* script = NoteScriptManager();
  if (script == nullptr) return;
  // SetScriptState posts the change, so the record strip shows it at once.
  if (script->GetState() == kScriptRecordingOn || script->GetState() == kScriptRecordingPaused)
    script->SetScriptState(kScriptIdle);
  (void)script->CloseScript();
}

gCStatus CKV3ScriptSaver::Dismiss(uint32_t result) {
  CScriptManager* script = NoteScriptManager();
  if (script == nullptr) return Close(0, 1, 0);
  // Every result except OK discards the recording, so closing the dialog any other way loses it.
  if (result != kControlPaneOkId) {
    DiscardRecording();
    return Close(0, 1, 0);
  }
  script->header.scriptName = name_;
  script->header.authorName = author_;
  script->header.comment = comment_;
  // Emptied first because OK can be pressed again after a failed save: a picture from the earlier
  // try must not remain when the copy below is skipped or fails.
  script->header.previewImage.reset();
  CWidget* content = GetContentWidget();
  if (auto* preview = dynamic_cast<CImWidget*>(SaverContentChild(content, saver_ids::kPreview));
      preview != nullptr && HasPreview() && preview->GetImage() != nullptr) {
    // The header gets a copy of its own, since the widget keeps its image. If the copy fails, the
    // script is saved without a preview.
    auto copy =
        std::make_unique<CImage>(preview->GetImage()->GetWidth(), preview->GetImage()->GetHeight());
    if (copy->IsAllocated() && CopyImage(copy.get(), preview->GetImage(), false) == kStatusOk)
      script->header.previewImage = std::move(copy);
  }
  // A save that did not happen keeps the recording paused and unsaved: the saver stays, so
  // the user can try again or discard it.
  if (const gCStatus saved = script->Stop(); saved != kStatusOk) {
    // A cancelled or already handled stop gets no error message, but the saver stays open in that
    // case too.
    if (saved != kStatusCancelled && saved != kStatusHandled)
      ReportError(saved, dialogs::AppText(saver_ids::kImageNotMade));
    return kStatusHandled;
  }
  return Close(0, 1, kControlPaneOkId);
}
