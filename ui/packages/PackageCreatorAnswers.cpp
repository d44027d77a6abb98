// What the package creator asks and what comes back: the text prompts for the header and the
// groups, the questions (unsaved changes at closing, missing files after loading), the preview's
// picture and the files dropped on the pane.
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageCreator.h"
#include "ui/packages/CKV3PackageFileGroup.h"
#include "ui/packages/PackageTexts.h"
#include "ui/packages/detail/PackagePaneRows.h"
#include "ui/panes/CKV3Pane.h"

namespace answer_ids = package_creator_ids;

namespace {

constexpr uint32_t kShowStringPrompt = 0xB2DFA199u;
constexpr uint32_t kShowManyLinePrompt = 0xB2DFA19Au;
constexpr uint32_t kShowYesNo = 0xB2DFA19Du;
constexpr uint32_t kMsgPromptAnswer = 0xFF00105Fu;
constexpr uint32_t kUntitled = 3000000530u;
constexpr uint32_t kNameTitle = 3000000578u;
constexpr uint32_t kBylineTitle = 3000000577u;
constexpr uint32_t kBylineText = 3000000565u;
constexpr uint32_t kDescriptionTitle = 3000000579u;
constexpr uint32_t kDescriptionStart = 3000000580u;
constexpr uint32_t kGroupNameTitle = 3000000356u;
constexpr uint32_t kDescriptionLimit = 250;
// These are the captions of the buttons, not the values that come back: OnQuestionAnswer receives
// small numbers such as 0 and 1.
constexpr uint32_t kSaveAnswer = 1010u;
constexpr uint32_t kDiscardAnswer = 1011u;
constexpr uint32_t kCancelAnswer = 3000000014u;
constexpr uint32_t kOkAnswer = 3000000015u;
constexpr uint32_t kWriteListAnswer = 3000000597u;
constexpr uint32_t kDialogFailed = 3000000239u;
constexpr uint32_t kImageUnreadable = 3000000238u;
constexpr uint32_t kImageNotMade = 3000000247u;
constexpr uint32_t kListNotWritten = 3000000243u;
// The question lists this many missing paths; more are said to be there.
constexpr int32_t kListedMissing = 7;

IPoint CreatorPointer() {
  // Stays at -1, -1 when there is no application object to ask for the pointer.
  IPoint at{-1, -1};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

gCString Line() { return gCString(u"\n"); }

}  // namespace

// Opens a prompt and gives nothing back: the text arrives later as kMsgPromptAnswer, with this
// pane as the receiver. The asker is attached to the prompt as custom data, and OnPromptAnswer
// reads it back to know which value the text is for.
void CKV3PackageCreator::AskText(uint32_t asker, const gCString& start, uint32_t title,
                                 int32_t limit, bool manyLines, uint32_t target, uint32_t tool,
                                 bool withTarget) {
  CKV3StringPromptSetup prompt(title, CreatorPointer(), start, -1, gCString(), limit);
  (void)AddCustomData(&prompt.customItems, kDialogKeyCommand, asker);
  // A separate flag rather than a test for zero, so that a target of 0 is still sent. The target
  // is the group's kind for kAskGroupName and the group's id for kAskRename.
  if (withTarget) {
    (void)AddCustomData(&prompt.customItems, answer_ids::kKeyTarget, target);
    if (asker == answer_ids::kAskGroupName)
      (void)AddCustomData(&prompt.customItems, answer_ids::kKeyTool, tool);
  }
  (void)GetUiHost()->HandleCommand(manyLines ? kShowManyLinePrompt : kShowStringPrompt, &prompt,
                                   this);
}

// Works in two passes. With apply 0 the given text is ignored and a prompt opens; its answer comes
// back through OnPromptAnswer with apply 1, and only then does the project change. SetByline and
// SetDescription work the same way.
void CKV3PackageCreator::SetPackageName(const gCString& text, uint32_t apply, uint32_t redraw) {
  if (apply == 0) {
    const gCString& name = project_.PackageName();
    AskText(answer_ids::kAskName, name.IsEmpty() ? PackageText(kUntitled, 0) : name, kNameTitle, -1,
            false, 0, 0, false);
    return;
  }
  project_.SetPackageName(text);
  LayOutSections(redraw);
}

void CKV3PackageCreator::SetByline(const gCString& text, uint32_t apply, uint32_t redraw) {
  if (apply == 0) {
    const gCString& byline = project_.Byline();
    AskText(answer_ids::kAskByline, byline.IsEmpty() ? PackageText(kBylineText, 1) : byline,
            kBylineTitle, -1, false, 0, 0, false);
    return;
  }
  project_.SetByline(text);
  LayOutSections(redraw);
}

void CKV3PackageCreator::SetDescription(const gCString& text, uint32_t apply, uint32_t redraw) {
  if (apply == 0) {
    const gCString& description = project_.Description();
    // The only prompt here with many lines and a length limit, 250; the others pass -1. The limit
    // is handed to the prompt, and the apply pass below does not test the length again.
    AskText(answer_ids::kAskDescription,
            description.IsEmpty() ? PackageText(kDescriptionStart, 0) : description,
            kDescriptionTitle, kDescriptionLimit, true, 0, 0, false);
    return;
  }
  project_.SetDescription(text);
  LayOutSections(redraw);
}

// A null image means that the user is asked for a file. Each return is kStatusOk, even after a
// failure, because failures are reported to the user here; a caller cannot tell from the status
// whether the preview changed.
gCStatus CKV3PackageCreator::SetPreviewImage(uint32_t redraw, const CImage* image) {
  auto* preview = dynamic_cast<CImWidget*>(Find(answer_ids::kPreview));
  // Without the preview widget there is no size to scale to, so the user is not asked for a file
  // either.
  if (preview == nullptr) return kStatusOk;
  // Declared outside the branch because `image` may point to it until the copy below is done.
  CImage loaded;
  if (image == nullptr) {
    gCString path;
    const gCStatus chosen = AskForFile(answer_ids::kPreviewLocation, 1, gCString(), &path);
    if (chosen != kStatusOk) return kStatusOk;  // cancelled, or reported
    const gCStatus read = LoadImageFromFile(gCFRef(path), &loaded);
    if (read != kStatusOk) {
      ReportError(read, PackageText(kImageUnreadable, 0));
      return kStatusOk;
    }
    image = &loaded;
  }
  // The project keeps the picture at the preview's size: a photograph's pixels would only
  // make the package larger.
  CImage scaled(preview->GetWidth(), preview->GetHeight());
  // A failed allocation is turned into kStatusNoMemory, so that it shares the report below with a
  // failed copy.
  const gCStatus made =
      scaled.IsAllocated() ? CopyImage(&scaled, const_cast<CImage*>(image), true) : kStatusNoMemory;
  if (made != kStatusOk) {
    ReportError(made, PackageText(kImageNotMade, 0));
    return kStatusOk;
  }
  if (project_.SetPreviewImage(&scaled) != kStatusOk) {
    ShowReports();
    return kStatusOk;
  }
  LayOutSections(redraw);
  return kStatusOk;
}

// Returns the new group's row, or -1 when the name was empty and a prompt was opened instead.
// Despite its name, `ask` does not decide whether the user is asked; it is only passed on to
// ShowProject and ScrollRowIntoView.
int32_t CKV3PackageCreator::AddGroup(uint32_t kind, const gCString& name, uint32_t ask,
                                     uint32_t tool) {
  if (name.IsEmpty()) {
    // The kind and the tool travel with the prompt, so that OnPromptAnswer can repeat this call
    // with the name filled in.
    AskText(answer_ids::kAskGroupName, PackageText(kUntitled, 0), kGroupNameTitle, -1, false, kind,
            tool, true);
    return -1;
  }
  const int32_t row = project_.AddGroup(kind, name, tool);
  ShowProject(ask);
  // Comes after ShowProject, so that the list already has the new row; a refused group has a
  // negative row and nothing to scroll to.
  if (row >= 0) ScrollRowIntoView(row, ask);
  return row;
}

gCStatus CKV3PackageCreator::RenameGroup(int32_t row, const gCString& name, uint32_t apply) {
  const std::vector<PackageCreatorRow>& rows = project_.Rows();
  // The order matters: a negative row must be ruled out before the cast, since -1 as a size_t is a
  // huge number, and the size before the element is read. File rows are refused because only a
  // header stands for a group.
  if (row < 0 || static_cast<size_t>(row) >= rows.size() || !rows[static_cast<size_t>(row)].header)
    return kStatusBadParameter;
  // Only an empty name with apply 0 opens the prompt. A name given with apply 0 is used at once,
  // unlike in SetPackageName, and an empty name with apply 1 goes on to the project.
  if (apply == 0 && name.IsEmpty()) {
    AskText(answer_ids::kAskRename, rows[static_cast<size_t>(row)].name, kGroupNameTitle, -1, false,
            rows[static_cast<size_t>(row)].groupId, 0, true);
    return kStatusOk;
  }
  const gCStatus renamed = project_.RenameGroup(row, name);
  ShowReports();
  // The widgets in rows_ and the project's rows share one index. The list may hold fewer widgets
  // than the project has rows, and then there is no title to update.
  if (renamed != kStatusOk || row >= rows_.Count()) return renamed;
  CWidget* header = rows_[row];
  // Only this header's label is renewed, fitted and redrawn; a rename adds or removes no rows, so
  // the list need not be built again.
  SetPackageLabel(header->FindChildById(answer_ids::kGroupTitle),
                  MakePackageGroupTitle(rows[static_cast<size_t>(row)].kind,
                                        rows[static_cast<size_t>(row)].tool,
                                        rows[static_cast<size_t>(row)].name));
  FitTitle(header, true);
  header->Invalidate(1);
  return kStatusOk;
}

// Hands the text to the setter that opened the prompt, with apply 1 so that it is stored instead
// of asked for again. A prompt without the asker's custom data is ignored.
void CKV3PackageCreator::OnPromptAnswer(CKV3Pane* prompt, const gCString& text) {
  const CKV4DialogCustomData* asker =
      prompt != nullptr ? prompt->FindCommandParam(kDialogKeyCommand) : nullptr;
  if (asker == nullptr) return;
  const CKV4DialogCustomData* target = prompt->FindCommandParam(answer_ids::kKeyTarget);
  switch (static_cast<uint32_t>(asker->value)) {
    case answer_ids::kAskName:
      SetPackageName(text, 1, 1);
      return;
    case answer_ids::kAskByline:
      SetByline(text, 1, 1);
      return;
    case answer_ids::kAskDescription:
      SetDescription(text, 1, 1);
      return;
    case answer_ids::kAskGroupName: {
      const CKV4DialogCustomData* tool = prompt->FindCommandParam(answer_ids::kKeyTool);
      if (target == nullptr || tool == nullptr) return;
      // AddGroup opens the prompt itself for an empty text and returns -1. A refused name also
      // returns -1 but opens nothing, hence the second call with an empty name; the IsEmpty test
      // keeps an empty answer from opening two prompts.
      const auto kind = static_cast<uint32_t>(target->value);
      const auto command = static_cast<uint32_t>(tool->value);
      // An empty name, or one that could not stand as a folder once installed, asks again.
      if (AddGroup(kind, text, 1, command) < 0 && !text.IsEmpty())
        (void)AddGroup(kind, gCString(), 1, command);
      return;
    }
    case answer_ids::kAskRename: {
      if (target == nullptr) return;
      // The group's id rather than its row: ids are never given twice.
      const int32_t row = project_.FindGroupById(static_cast<uint32_t>(target->value));
      // The group may be gone by the time the answer arrives; the name is then dropped.
      if (row < 0) return;
      // A refused name asks again through apply 0, and the prompt starts from the group's current
      // name. An empty answer does not ask again, unlike for a new group.
      if (RenameGroup(row, text, 1) == kStatusBadParameter && !text.IsEmpty())
        (void)RenameGroup(row, gCString(), 0);
      return;
    }
    default:
      return;
  }
}

// Closes at once when nothing is unsaved. Otherwise kStatusOk only means that the question was
// put: the pane stays open until OnQuestionAnswer closes it.
gCStatus CKV3PackageCreator::CloseAsking() {
  if (!project_.Modified()) return Close(0, 1, 0);
  CKV3YesNoDialogSetup ask;
  ask.questionId = answer_ids::kSaveProject;
  ask.questionText = PackageText(answer_ids::kSaveProject, 1);
  ask.buttonTextIds[0] = kSaveAnswer;
  ask.buttonTextIds[1] = kDiscardAnswer;
  ask.buttonTextIds[2] = kCancelAnswer;
  ask.owner = this;
  (void)AddCustomData(&ask.customItems, kDialogKeyCommand, answer_ids::kSaveProject);
  // Set before the command runs, so that an answer arriving during that call already finds the
  // question.
  pendingQuestion_ = answer_ids::kSaveProject;
  (void)GetUiHost()->HandleCommand(kShowYesNo, &ask, this);
  return kStatusOk;
}

void CKV3PackageCreator::AskMissingFiles() {
  const gCArray<gCString>& missing = project_.MissingFiles();
  gCString text = PackageText(package_creator_texts::kMissingListHeader, 0).Concat(Line());
  // Shortens only the text shown; the project keeps the full list, which SaveMissingFiles writes.
  for (int32_t i = 0; i < missing.Count() && i < kListedMissing; ++i)
    text = text.Concat(Line()).Concat(missing[i]);
  if (missing.Count() >= kListedMissing)
    text = text.Concat(Line()).Concat(Line()).Concat(
        PackageText(package_creator_texts::kMissingListHeader, 1));
  text = text.Concat(Line()).Concat(Line()).Concat(
      PackageText(package_creator_texts::kMissingListHeader, 2));
  CKV3YesNoDialogSetup ask;
  ask.questionId = answer_ids::kMissingQuestion;
  ask.questionText = text;
  ask.buttonTextIds[0] = kOkAnswer;
  ask.buttonTextIds[1] = kWriteListAnswer;
  ask.owner = this;
  (void)AddCustomData(&ask.customItems, kDialogKeyCommand, answer_ids::kMissingQuestion);
  pendingQuestion_ = answer_ids::kMissingQuestion;
  (void)GetUiHost()->HandleCommand(kShowYesNo, &ask, this);
}

void CKV3PackageCreator::OnQuestionAnswer(uint32_t question, int64_t answer) {
  if (question == answer_ids::kSaveProject) {
    // The answer is not the button's index: 0 closes without saving, the discard button at index
    // 1, and 1 saves, the button at index 0. Other values, such as cancelling, leave the pane
    // open.
    if (answer == 0) {
      (void)Close(0, 1, 0);
    } else if (answer == 1) {
      // Saving may alter the modified flag before it fails. Putting the old value back makes the
      // next attempt to close ask again.
      const bool before = project_.Modified();
      // A save that did not happen, cancelled or failed, keeps the pane and its project.
      if (SaveProjectFile(0) != kStatusOk) {
        project_.SetModified(before);
        return;
      }
      (void)Close(0, 1, 0);
    }
    return;
  }
  // Here too 0 stands for the button at index 1, which writes the list; with another answer there
  // is nothing to do.
  if (question != answer_ids::kMissingQuestion || answer != 0) return;
  if (project_.MissingFiles().Count() == 0) return;
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  gCFPath path;
  const gCStatus chosen =
      locations != nullptr
          ? locations->ShowFileDialog(answer_ids::kMissingListLocation, 0, &path, gCString(), 0)
          : kStatusCreateFailed;
  // kStatusHandled ends quietly, with no message. Other failures are reported, among them a
  // missing location manager, which counts as kStatusCreateFailed.
  if (chosen == kStatusHandled) return;
  if (chosen != kStatusOk) {
    ReportError(chosen, PackageText(kDialogFailed, 0));
    return;
  }
  gCString target;
  path.GetPath(&target);
  if (const gCStatus saved = project_.SaveMissingFiles(target); saved != kStatusOk)
    ReportError(saved, PackageText(kListNotWritten, 0));
}

int64_t CKV3PackageCreator::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPromptAnswer:
      // The text is dereferenced, so a null `b` is skipped. The sender must pass `a` as a
      // gCCmdTarget pointer; the dynamic_cast gives null if it is no pane, which OnPromptAnswer
      // accepts.
      if (b != 0)
        OnPromptAnswer(dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a)),
                       *reinterpret_cast<const gCString*>(b));
      return 3;
    case kMsgPaneAnswer: {
      // The dialog carries its question; a sender without one answers the last one asked.
      const auto* dialog = dynamic_cast<CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
      const CKV4DialogCustomData* asked =
          dialog != nullptr ? dialog->FindCommandParam(kDialogKeyCommand) : nullptr;
      const uint32_t question =
          asked != nullptr ? static_cast<uint32_t>(asked->value) : pendingQuestion_;
      // Cleared before the answer is handled, so that a question asked during the handling is not
      // wiped, and the old one cannot be answered twice.
      pendingQuestion_ = 0;
      OnQuestionAnswer(question, static_cast<int64_t>(b));
      return 3;
    }
    case kMsgFilesDropped:
      return OnFilesDropped(reinterpret_cast<const CKV3DropManagerEvent*>(b));
    default:
      return CKV3ControlPane::OnPaneMessage(id, a, b, flag);
  }
}

// `group` is the index of the group's row in the project and must be valid, since it is used here
// unchecked; OnFilesDropped makes sure of that.
void CKV3PackageCreator::AddDropped(int32_t group, const CKV3DropManagerEvent& event) {
  gCArray<gCString> paths;
  for (gCFRef* file : *event.paths) {
    gCString path;
    file->GetPath(&path);
    (void)paths.Add(path);
  }
  // The row count shows whether the drop added anything: 10 rows that become 13 scroll to the
  // group's end, while 10 that stay 10 leave the list where it is. The id is read before the
  // change, because row indices can shift.
  const size_t before = project_.Rows().size();
  const uint32_t id = project_.Rows()[static_cast<size_t>(group)].groupId;
  (void)project_.AddDroppedFiles(group, paths);
  ShowProject(1);
  if (project_.Rows().size() > before) ShowGroupEnd(id);
}

// Returns 0 on each path; that the pane has claimed the drop is told through the event's `handled`
// field. The checks at the top also guarantee the first path that the preview case reads.
int64_t CKV3PackageCreator::OnFilesDropped(const CKV3DropManagerEvent* event) {
  if (event == nullptr || event->paths == nullptr || event->paths->Count() < 1 ||
      event->target == nullptr)
    return 0;
  CWidget* root = GetRootWidget();
  bool inside = false;
  // Climbs from the widget under the drop to its ancestors. If this pane's root is not among them,
  // the event is left unhandled for others.
  for (CWidget* w = event->target; w != nullptr && !inside; w = w->GetParent()) inside = w == root;
  if (!inside) return 0;
  // Set as soon as the drop lies inside the pane, even if the widget hit takes no files.
  const_cast<CKV3DropManagerEvent*>(event)->handled = 1;
  CWidget* target = event->target;
  CWidget* row = nullptr;
  // Finds the list row that was hit: labels and buttons lead to their parent, a row stands for
  // itself, and the preview is dealt with on the spot.
  switch (target->GetId()) {
    case answer_ids::kGroupTitle:
    case answer_ids::kGroupArrow:
    case answer_ids::kFileName:
    case answer_ids::kRemoveButton:
    case answer_ids::kFileRemoveButton:
    case answer_ids::kAddButton:
    case answer_ids::kRenameButton:
      row = target->GetParent();
      break;
    case answer_ids::kGroupRow:
    case answer_ids::kFileRow:
      row = target;
      break;
    case answer_ids::kPreview: {
      gCString path;
      (*event->paths)[0]->GetPath(&path);
      gCFile file;
      const gCFRef ref(path);
      if (file.OpenExisting(&ref, FileAccessMode::kRead) != kStatusOk) return 0;
      // A file of no known image format is passed over silently, while one that is recognised but
      // cannot be read is reported below. Only the first dropped path is considered.
      if (!IsKnownImageFormat(&file)) {
        (void)file.Close();  // read only
        return 0;
      }
      CImage image;
      const gCStatus read = LoadImageFromStream(&file, &image);
      (void)file.Close();  // read only
      if (read != kStatusOk) {
        ReportError(read, PackageText(kImageUnreadable, 0));
        return 0;
      }
      (void)SetPreviewImage(1, &image);
      return 0;
    }
    default:
      return 0;
  }
  if (row == nullptr || RowIndexOf(row) < 0) return 0;
  // Group and file rows alike carry their group's id as user data 0, so files dropped on a file's
  // row join the group it belongs to. The id is then turned into the row index that AddDropped
  // needs.
  const int32_t group = project_.FindGroupById(static_cast<uint32_t>(row->GetUserData(0)));
  if (group >= 0) AddDropped(group, *event);
  return 0;
}
