// The XY measure's ready-made sizes: the screen and image buttons, the preset menu of built-in
// sizes and the user's preset files, applying a preset, and saving the current size as one
// through the name prompt and, for a name in use, the overwrite question.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CLifeAnchor.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/controls/detail/StringParts.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3SizePreset.h"
#include "ui/data/FileLocationIds.h"

namespace {

// Buttons and menu picks turn a source (window, image, built-in table or preset file) into a pair
// of pixels and hand it to UpdateValues, which derives and shows the rest. RebuildPresetMenu fills
// presets_ and the menu together, because a user preset's menu value is its index in presets_.
// Saving runs in separate steps: SaveSizePreset without a file asks for a name, OnPromptAnswer
// turns the name into a file and either saves at once or parks it in pending_ and asks, and
// OnQuestionAnswer acts on the reply.
constexpr uint32_t kDivider = 3000000025u;
constexpr uint32_t kScreenEntry = 3000000340u;
constexpr uint32_t kLastBuiltIn = 3000000343u;
constexpr uint32_t kSaveEntry = 3000000344u;
constexpr uint32_t kManageCommand = 0xB2DFA132u;
constexpr uint32_t kStringPromptCommand = 0xB2DFA199u;
constexpr uint32_t kYesNoCommand = 0xB2DFA19Du;
constexpr uint32_t kPresetKey = 0xB2DFA1EDu;
constexpr uint32_t kBuiltInFolder = 226;
constexpr uint32_t kPresetExtension = 214;
constexpr uint32_t kPromptId = 3000000690u;
constexpr uint32_t kPromptStartText = 3000000530u;
constexpr uint32_t kNameRefused = 3000000239u;
constexpr uint32_t kReadFailed = 3000000242u;
constexpr uint32_t kQuestion = 3000000466u;
constexpr uint32_t kQuestionId = 3000000468u;
constexpr uint32_t kReplaceButton = 3000000467u;
constexpr uint32_t kCancelButton = 3000000014u;
constexpr float kDefaultResolution = 72.0f;

// Gives 0 by 0 while there is no main window or it has no root widget; the callers pass that on as
// it is.
IPoint MainRootSize() {
  CWindowBase* window = GetMainWindow();
  CBackdropSurface* root = window != nullptr ? window->GetRootWidget() : nullptr;
  return root != nullptr ? IPoint{root->GetWidth(), root->GetHeight()} : IPoint{0, 0};
}

// A value a preset file can hold that no painting can have: a size that is not a positive
// number, or a resolution that is not finite.
bool Usable(const CKV3SizePreset& preset) {
  // A resolution that is finite but out of range passes here, as ApplyUserPreset clamps it: 7200
  // becomes 6000. The unit must be 0 to 3, the range the unit tables are indexed with.
  if (preset.width == -1.0f || preset.height == -1.0f || preset.resolution == -1.0f ||
      preset.unit < 0 || preset.unit > 3) {
    return false;
  }
  return std::isfinite(preset.width) && std::isfinite(preset.height) && preset.width > 0.0f &&
         preset.height > 0.0f && std::isfinite(preset.resolution);
}

// Ownership moves with the pointers: refs added to files are the caller's to delete, and one that
// cannot be added is deleted here.
void TakeFiles(const gCFolderRef& folder, gCArray<gCFRef*>& files) {
  gCArray<gCFRef*> found;
  FindFiles(folder, &found, nullptr);
  for (gCFRef* file : found) {
    if (files.Add(file) != kStatusOk) delete file;
  }
  (void)found.RemoveAll();
}

}  // namespace

bool CKV4XYMeasure::EngineHasImage() const {
  // The engine answers by filling this pointer, so a message nobody answers reads as no image.
  CImageBase* image = nullptr;
  (void)const_cast<CKV4XYMeasure*>(this)->ForwardToEngineNoFlag(
      kEngineImage, 0, reinterpret_cast<uintptr_t>(&image));
  return image != nullptr;
}

void CKV4XYMeasure::UpdateImageButton(uint32_t redraw) {
  CKV2Control* button = FindField(kImageButton);
  if (button == nullptr) return;
  uint32_t enabled = 0;
  // The setup decides who is asked about an image, the engine or the owner, and TakeImageSize
  // makes the same choice. With the owner as source but no owner set, the button is disabled.
  if (setup_.sizeFromOwner == 0) {
    enabled = EngineHasImage() ? 1 : 0;
  } else if (GetOwner() != nullptr) {
    uint32_t has = 0;
    (void)GetOwner()->HandleMessage(kOwnerHasImage, reinterpret_cast<uintptr_t>(this),
                                    reinterpret_cast<uintptr_t>(&has), 0);
    enabled = has != 0 ? 1 : 0;
  }
  (void)button->SetEnabled(enabled, 1, redraw);
}

void CKV4XYMeasure::TakeImageSize() {
  // The -1 marks a size the owner has not filled in: if the width is still -1 after the message,
  // the current values stay.
  int32_t pair[2] = {-1, -1};
  if (setup_.sizeFromOwner == 0) {
    CImageBase* image = nullptr;
    (void)ForwardToEngineNoFlag(kEngineImage, 0, reinterpret_cast<uintptr_t>(&image));
    if (image == nullptr) return;
    pair[0] = image->GetWidth();
    pair[1] = image->GetHeight();
  } else {
    gCCmdTarget* owner = GetOwner();
    if (owner == nullptr) return;
    uint32_t has = 0;
    (void)owner->HandleMessage(kOwnerHasImage, reinterpret_cast<uintptr_t>(this),
                               reinterpret_cast<uintptr_t>(&has), 0);
    if (has == 0) return;
    (void)owner->HandleMessage(kOwnerImageSize, reinterpret_cast<uintptr_t>(this),
                               reinterpret_cast<uintptr_t>(pair), 0);
    if (pair[0] == -1) return;
  }
  (void)UpdateValues(1, pair, 1);
}

gCStatus CKV4XYMeasure::OnButtonClicked(CKV2Control* sender) {
  if (sender == nullptr) return kStatusOk;
  switch (sender->GetControlId()) {
    case kScreenButton: {
      // Unlike the menu's screen entry, which goes through ApplyBuiltInSize, the button leaves the
      // resolution and the page alone.
      const IPoint size = MainRootSize();
      int32_t pair[2] = {size.x, size.y};
      (void)UpdateValues(1, pair, 1);
      break;
    }
    case kImageButton:
      TakeImageSize();
      break;
    case kPresetsButton:
      // The menu is rebuilt on every click, so preset files added or removed since the last one
      // are taken into account. A failed rebuild shows no menu.
      if (RebuildPresetMenu() == kStatusOk) ShowPresetMenu();
      break;
    case kUnitButton:
      ShowUnitMenu();
      break;
    default:
      break;
  }
  return kStatusOk;
}

void CKV4XYMeasure::ShowPresetMenu() {
  ControlMenuRequest request;
  request.list = presetMenu_;
  request.menuId = kPresetMenu;
  request.owner = this;
  (void)GetControlMenuShower()->ShowMenu(request);
}

// Fills the menu in order: the base entries, then, if any preset file loads, a divider and the
// user presets. An early failure can leave the menu partly filled, which is why callers must check
// the status before showing it.
gCStatus CKV4XYMeasure::RebuildPresetMenu() {
  if (presetMenu_ == nullptr) {
    presetMenu_ = CTextList::Get(kPresetMenu, nullptr, nullptr, nullptr);
    if (presetMenu_ == nullptr) return kStatusCreateFailed;
  }
  (void)presetMenu_->Clear();
  // The base list is created once and kept. The manage command is inserted in the same branch, so
  // it is not added again on each rebuild.
  if (basePresets_ == nullptr) {
    basePresets_ = CTextList::CreateFromResource(kBasePresetList, nullptr, nullptr, nullptr);
    if (basePresets_ == nullptr) return kStatusCreateFailed;
    (void)basePresets_->InsertEntry(2, GetUiHost()->GetCommandText(kManageCommand), kManageCommand);
  }
  ClearPresets();
  for (int32_t i = 0; i < basePresets_->Count(); ++i) {
    gCString text;
    basePresets_->GetEntryText(&text, i);
    (void)presetMenu_->AddEntry(text, basePresets_->GetValue(i));
  }
  const gCString folderText = StringPart(kBuiltInFolder, 0);
  if (folderText.IsEmpty() || folderText.CharAt(0) == u'%') return kStatusCreateFailed;
  gCArray<gCFRef*> files;
  gCFolderRef builtIn;
  // The program's own presets are read where they ship; the program makes nothing there.
  if (builtIn.SetRelative(folderText, 0) == kStatusOk && builtIn.Exists())
    TakeFiles(builtIn, files);
  gCFolderRef user;
  if (CKV3FileLocationManager::GetDefaultFolder(kLocationSizePresets, &user, 1) == kStatusOk &&
      user.Exists()) {
    TakeFiles(user, files);
  }
  // A failure ends the loop instead of returning, so that the file refs below are still deleted.
  gCStatus status = kStatusOk;
  for (gCFRef* file : files) {
    if (status != kStatusOk) break;
    auto* preset = new CKV3SizePreset();
    if (preset == nullptr) {
      ReportError(kStatusNoMemory, StringPart(kReadFailed, 0));
      status = kStatusCreateFailed;
      break;
    }
    // What is no size preset, or is a damaged one, is left out of the menu.
    if (preset->LoadFile(*file) != kStatusOk || presets_.Add(preset) != kStatusOk) delete preset;
  }
  for (gCFRef* file : files) delete file;
  (void)files.RemoveAll();
  if (status != kStatusOk) return status;
  if (presets_.Count() > 0) {
    (void)presetMenu_->AddEntry(StringPart(kDivider, 0), kDivider);
    // The value is the index, counted from 0. It cannot be mistaken for a command, since the
    // command numbers are above INT32_MAX (2147483647) and OnPresetCommand takes only values up to
    // that as an index.
    for (int32_t i = 0; i < presets_.Count(); ++i) {
      (void)presetMenu_->AddEntry(presets_[i]->name, static_cast<uint32_t>(i));
    }
  }
  return kStatusOk;
}

// Values that match no branch do nothing; the divider's 3000000025 is one, being neither a command
// tested here nor small enough for an index.
void CKV4XYMeasure::OnPresetCommand(uint32_t value) {
  if (value >= kScreenEntry && value <= kLastBuiltIn) {
    (void)ApplyBuiltInSize(value);
  } else if (value == kSaveEntry) {
    (void)SaveSizePreset(nullptr);
  } else if (value == kManageCommand) {
    (void)GetUiHost()->HandleCommand(kManageCommand, nullptr, nullptr);
  } else if (value <= static_cast<uint32_t>(INT32_MAX)) {
    (void)ApplyUserPreset(static_cast<int32_t>(value));
  }
}

gCStatus CKV4XYMeasure::ApplyBuiltInSize(uint32_t value) {
  IPoint size{0, 0};
  switch (value) {
    case kScreenEntry:
      size = MainRootSize();
      break;
    case kScreenEntry + 1:
      size = {640, 480};
      break;
    case kScreenEntry + 2:
      size = {800, 600};
      break;
    case kScreenEntry + 3:
      size = {1024, 768};
      break;
    default:
      // An unknown value leaves before the resolution is touched.
      return kStatusOk;
  }
  // Set before UpdateValues, which works out the lengths from resolution_.
  resolution_ = kDefaultResolution;
  int32_t pair[2] = {size.x, size.y};
  // UpdateValues tells the owner the new size, and the owner may delete this control in answer, so
  // SetMode is called only if it is still alive.
  const CLifeToken alive(&Life());
  (void)UpdateValues(1, pair, 0);
  if (alive.Alive()) (void)SetMode(1, 0, 1);
  return kStatusOk;
}

gCStatus CKV4XYMeasure::ApplyUserPreset(int32_t index) {
  if (index < 0 || index >= presets_.Count()) return kStatusOk;
  const CKV3SizePreset& preset = *presets_[index];
  if (!Usable(preset)) return kStatusOk;
  resolution_ = std::clamp(preset.resolution, 10.0f, 6000.0f);
  const auto unit = static_cast<uint32_t>(preset.unit);
  // Unit 0 means the preset's numbers are pixels. The conversion below then uses 0, while the unit
  // the user had chosen for lengths stays in unit_.
  if (unit != 0) unit_ = unit;
  int32_t pair[2] = {UnitsToPixels(preset.width, resolution_, unit),
                     UnitsToPixels(preset.height, resolution_, unit)};
  // Read before UpdateValues: once the owner has heard the size, the control and its presets may
  // be gone.
  const uint32_t page = preset.pixelPage != 0 ? 1 : 0;
  const CLifeToken alive(&Life());
  (void)UpdateValues(1, pair, 0);
  if (alive.Alive()) (void)SetMode(page, 0, 1);
  return kStatusOk;
}

// Without a file this only opens the name prompt and returns; the answer arrives in
// OnPromptAnswer, which calls again with a file. With a file it writes the current size there.
gCStatus CKV4XYMeasure::SaveSizePreset(const gCFRef* file) {
  if (file == nullptr) {
    CKV3StringPromptSetup prompt(kPromptId, IPoint{-1, -1}, StringPart(kPromptStartText, 0), -1,
                                 gCString(), -1);
    // This item travels with the prompt and is how OnPromptAnswer knows the answer belongs to a
    // preset save. If it cannot be added, no prompt is opened.
    if (AddCustomData(&prompt.customItems, kPresetKey, kSaveEntry) != kStatusOk) {
      return kStatusOk;
    }
    (void)GetUiHost()->HandleCommand(kStringPromptCommand, &prompt, this);
    return kStatusOk;
  }
  auto* widthField = dynamic_cast<CKV3TextEdit*>(FindField(kWidthLength));
  auto* heightField = dynamic_cast<CKV3TextEdit*>(FindField(kHeightLength));
  if (widthField == nullptr || heightField == nullptr) return kStatusOk;
  CKV3SizePreset preset;
  // With lengths on show, the numbers in the fields are saved as they stand, not converted back
  // from the pixels. In the other cases the pixel size is saved.
  if (page_ == 0 && unit_ != 0) {
    gCString text;
    preset.width = ReadTypedReal(widthField->GetText(text));
    preset.height = ReadTypedReal(heightField->GetText(text));
  } else {
    preset.width = static_cast<float>(pixels_.x);
    preset.height = static_cast<float>(pixels_.y);
  }
  preset.pixelPage = page_;
  preset.resolution = resolution_;
  // Must agree with the branch above: 0 whenever pixels were stored, otherwise the unit the
  // lengths were read in.
  preset.unit = page_ == 0 ? static_cast<int32_t>(unit_) : 0;
  (void)preset.SaveFile(file);  // its failures are shown there
  return kStatusOk;
}

gCStatus CKV4XYMeasure::MakePresetFileRef(const gCString& name, gCFRef* out) {
  if (name.IsEmpty() || out == nullptr) return kStatusBadParameter;
  gCFolderRef folder;
  if (CKV3FileLocationManager::GetDefaultFolder(kLocationSizePresets, &folder, 1) != kStatusOk ||
      !folder.Exists()) {
    return kStatusCreateFailed;
  }
  const gCString extension = StringPart(kPresetExtension, 0);
  gCString fileName = name;
  // The extension string may come with or without its dot; one is put in only where it is lacking,
  // so the name never gets two from here.
  if (extension.IsEmpty() || extension.CharAt(0) != u'.')
    fileName = fileName.Concat(gCString(u"."));
  fileName = fileName.Concat(extension);
  if (folder.Append(fileName, out) != kStatusOk || !out->IsSet()) return kStatusCreateFailed;
  return kStatusOk;
}

// Here a points to the prompt's custom items and b to the typed name. A missing name becomes an
// empty one, which MakePresetFileRef refuses, so it is reported like any other name that cannot be
// used.
void CKV4XYMeasure::OnPromptAnswer(uint64_t a, uint64_t b) {
  const auto* items = reinterpret_cast<const gCArray<CKV4DialogCustomData>*>(a);
  if (items == nullptr) return;
  const CKV4DialogCustomData* item = FindCommandParam(*items, kPresetKey);
  if (item == nullptr || item->value != static_cast<int64_t>(kSaveEntry)) return;
  const auto* typed = reinterpret_cast<const gCString*>(b);
  gCFRef file;
  const gCStatus status = MakePresetFileRef(typed != nullptr ? *typed : gCString(), &file);
  if (status != kStatusOk) {
    ReportError(status, StringPart(kNameRefused, 0));
    return;
  }
  if (!FileExists(file)) {
    (void)SaveSizePreset(&file);
    return;
  }
  gCString path;
  file.GetFullPath(&path);
  gCString question = StringPart(kQuestion, 0).Concat(path).Concat(StringPart(kQuestion, 1));
  question.ReplaceChar(u'@', u'\r');
  // The answer comes after this method's local file ref is gone, so a copy is kept in the control.
  // An existing ref is reused and overwritten.
  if (pending_ == nullptr) pending_ = new gCFRef();
  if (pending_ == nullptr) return;
  *pending_ = file;
  CKV3YesNoDialogSetup ask;
  ask.questionId = kQuestionId;
  ask.questionText = question;
  ask.buttonTextIds[0] = kReplaceButton;
  ask.buttonTextIds[1] = kCancelButton;
  ask.owner = this;
  (void)GetUiHost()->HandleCommand(kYesNoCommand, &ask, this);
}

void CKV4XYMeasure::OnQuestionAnswer(uint64_t a, uint64_t b) {
  // The control asks one question at a time, and only while a save waits for it: the closing
  // dialog's own id is the pane's, which the controls cannot read.
  if (a == 0 || pending_ == nullptr) return;
  if (static_cast<int64_t>(b) == 1) {
    (void)SaveSizePreset(pending_);
    return;
  }
  // Any answer but 1 gives up the save. The null pointer makes further answers fall out at the
  // check above.
  delete pending_;
  pending_ = nullptr;
}
