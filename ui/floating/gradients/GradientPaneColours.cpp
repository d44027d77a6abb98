// The gradient editor's colours and files: the engine's two colours on the swatches, the own
// colour and colour source of the selected colour point, the hand-over to the colour pickers,
// the pane menu and saving into the gradient library.
#include <cstdint>

#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/CColourValue.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/gradients/CKV4GradientPane.h"
#include "ui/floating/gradients/CKV4GradientPoint.h"
#include "ui/floating/gradients/GradientIds.h"
#include "ui/panes/ColourButtonHold.h"

namespace {

namespace gc = gradient_ids;

// Reads the colour back from the swatch widget, which serves as the store for it. Without a colour
// widget the result is 0, black with no opacity.
uint32_t SwatchColour(CKV2Control* control) {
  auto* swatch = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr;
  uint32_t packed = 0;
  if (swatch != nullptr) (void)swatch->GetColour(packed);
  return packed;
}

// Unpacks alpha, red, green and blue from the top byte down into floats. For example 0x80FF0000
// gives red 1.0, green and blue 0.0 and, when opaque is false, alpha 128 / 255, about 0.5.
CColourValue ColourForPicker(uint32_t packed, bool opaque) {
  CColourValue colour;
  colour.SetRGB(static_cast<float>((packed >> 16) & 0xFFu) / 255.0f,
                static_cast<float>((packed >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(packed & 0xFFu) / 255.0f);
  colour.alpha = opaque ? 1.0f : ClampGradientUnit(static_cast<float>(packed >> 24) / 255.0f);
  return colour;
}

// A missing control or one without a colour widget is passed over, so callers can hand in the
// result of FindControl untested.
void ShowSwatch(CKV2Control* control, uint32_t packed) {
  auto* swatch = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr;
  if (swatch == nullptr) return;
  (void)swatch->SetColour(packed, 0);
  swatch->InvalidateContent(0);
}

}  // namespace

// The value 0xFFFFFFFF is a request: the engine is asked for its first colour and answers into
// packed through the address. Other values are shown as given. This only changes the swatch and
// does not set the engine's colour.
gCStatus CKV4GradientPane::SetFirstColourSwatch(uint32_t packed) {
  CKV2Control* control = FindControl(gc::kFirstSwatch);
  if (control == nullptr) return 6;
  if (packed == 0xFFFFFFFFu)
    (void)ForwardToEngineNoFlag(gc::kMsgFirstPacked, reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&packed));
  ShowSwatch(control, packed);
  return kStatusOk;
}

// Works as SetFirstColourSwatch does, with the second swatch and the engine's second colour.
gCStatus CKV4GradientPane::SetSecondColourSwatch(uint32_t packed) {
  CKV2Control* control = FindControl(gc::kSecondSwatch);
  if (control == nullptr) return 6;
  if (packed == 0xFFFFFFFFu)
    (void)ForwardToEngineNoFlag(gc::kMsgSecondPacked, reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&packed));
  ShowSwatch(control, packed);
  return kStatusOk;
}

int64_t CKV4GradientPane::OnSwatchClicked(CKV2Control* control) {
  // Remembers which swatch the picker was opened for. The answer comes later as a message without
  // that information, and ApplyPickedColour decides by this field alone.
  colourTarget_ = static_cast<int32_t>(control->GetControlId());
  CColourValue colour = ColourForPicker(SwatchColour(control), false);
  (void)GetUiHost()->HandleCommand(gc::kCmdPreciseColour, &colour, this);
  return 2;
}

// Handles the press that may turn into a hold, for the three colour swatches only. If the swatch's
// widget already has the capture, the press is taken and the target stays as it is.
int64_t CKV4GradientPane::OnControlPressed(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  const uint32_t id = control->GetControlId();
  if (id != gc::kFirstSwatch && id != gc::kSecondSwatch && id != gc::kPointColour) return 0;
  if (control->GetWidget() != nullptr && CBackdrop::GetCaptureWidget() == control->GetWidget())
    return 2;
  const uint32_t packed = SwatchColour(control);
  // The target is set before the picker opens: the picker may answer within the hold.
  const int32_t before = colourTarget_;
  colourTarget_ = static_cast<int32_t>(id);
  const ColourHold held = HoldColourButton(control, HeldPressEntry::kCapture, packed, this);
  // Released means the hold did not come about. The former target is put back, so an answer still
  // due for an earlier request reaches the right swatch, and 0 leaves the press to ordinary
  // handling.
  if (held == ColourHold::kReleased) {
    colourTarget_ = before;
    return 0;
  }
  return 2;
}

// Sends a picked colour to the place noted in colourTarget_. For the two engine colours only the
// engine is told; the swatches are painted when the news comes back through
// OnEngineColoursChanged. For the point colour the working copy is changed directly, and nothing
// happens if a colour point is no longer selected.
void CKV4GradientPane::ApplyPickedColour(const float rgb[3]) {
  switch (colourTarget_) {
    case static_cast<int32_t>(gc::kFirstSwatch):
    case static_cast<int32_t>(gc::kSecondSwatch): {
      float values[3] = {rgb[0], rgb[1], rgb[2]};
      (void)ForwardToEngine(colourTarget_ == static_cast<int32_t>(gc::kFirstSwatch)
                                ? gc::kMsgFirstRgb
                                : gc::kMsgSecondRgb,
                            reinterpret_cast<uintptr_t>(this), reinterpret_cast<uintptr_t>(values));
      return;
    }
    case static_cast<int32_t>(gc::kPointColour): {
      KVGradientPoint* point = SelectedColourPoint();
      if (point == nullptr) return;
      // A picked colour ends the following of an engine colour. Without this the stored red, green
      // and blue would not be the ones shown.
      point->colourSource = kGradientOwnColour;
      point->red = ClampGradientUnit(rgb[0]);
      point->green = ClampGradientUnit(rgb[1]);
      point->blue = ClampGradientUnit(rgb[2]);
      ShowPointColour(PackedPointColour(*point));
      (void)GetSelection()->UpdateSwatch();
      (void)RefreshPreview(1);
      return;
    }
    default:
      return;
  }
}

// Takes the address of two colours in a row, the first and the second. With null the swatches keep
// their colours, but the rest is still refreshed, since points that follow the engine may look
// different. Alpha markers are left out because they show no engine colour.
void CKV4GradientPane::OnEngineColoursChanged(const void* colours) {
  if (colours != nullptr) {
    const auto* pair = static_cast<const CColourValue*>(colours);
    ShowSwatch(FindControl(gc::kFirstSwatch), PackColour(pair[0]));
    ShowSwatch(FindControl(gc::kSecondSwatch), PackColour(pair[1]));
  }
  if (KVGradientPoint* point = SelectedColourPoint()) ShowPointColour(PackedPointColour(*point));
  for (CKV4GradientPoint* marker : PointMarkers(0)) (void)marker->UpdateSwatch();
  (void)RefreshPreview(1);
}

void CKV4GradientPane::ShowSourceMenu() {
  KVGradientPoint* point = SelectedColourPoint();
  if (point == nullptr) return;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return;
  gCArray<uint32_t> checked;
  // The entry to tick follows from the point's source; a source that is neither the first nor the
  // second colour counts as its own. If the tick cannot be noted, no menu is shown.
  const uint32_t item = point->colourSource == kGradientFirstColour    ? gc::kFirstSourceEntry
                        : point->colourSource == kGradientSecondColour ? gc::kSecondSourceEntry
                                                                       : gc::kOwnSourceEntry;
  if (checked.Add(item) != kStatusOk) return;
  CKV3MenuInfo menu;
  menu.menuId = gc::kSourceMenu;
  menu.checked = &checked;
  if (CKV2Control* button = FindControl(gc::kSourceButton)) {
    menu.anchor = button->GetWidget();
    menu.placement = 6;  // below the button
  }
  (void)menus->ShowMenu(&menu, this);
}

// For the first or second colour only the source changes, and the point's stored red, green and
// blue stay untouched. An unknown entry returns before anything is redrawn.
void CKV4GradientPane::ChooseSource(uint32_t item) {
  KVGradientPoint* point = SelectedColourPoint();
  if (point == nullptr) return;
  if (item == gc::kFirstSourceEntry) {
    point->colourSource = kGradientFirstColour;
  } else if (item == gc::kSecondSourceEntry) {
    point->colourSource = kGradientSecondColour;
  } else if (item == gc::kOwnSourceEntry) {
    // The colour it showed stays: the point stops following and keeps that value.
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    // The colour must be resolved while the old source is still set. If the source were changed
    // first, this would give back the stored values and not the colour on show.
    GetWorkingGradient()->GetPointColour(*point, EngineColours(), rgb);
    point->red = ClampGradientUnit(rgb[0]);
    point->green = ClampGradientUnit(rgb[1]);
    point->blue = ClampGradientUnit(rgb[2]);
    point->colourSource = kGradientOwnColour;
  } else {
    return;
  }
  (void)GetSelection()->UpdateSwatch();
  ShowPointColour(PackedPointColour(*point));
  (void)RefreshPreview(1);
}

void CKV4GradientPane::ShowPaneMenu() {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return;
  CKV3MenuInfo menu;
  menu.menuId = gc::kPaneMenu;
  if (CKV2Control* button = FindControl(gc::kMenuButton)) {
    menu.anchor = button->GetWidget();
    menu.placement = 6;
  }
  (void)menus->ShowMenu(&menu, this);
}

// Receives the choice from both menus and tells them apart by the menu id. Revert loads with a
// null source, which drops the edits and fetches the engine's current gradient again.
int64_t CKV4GradientPane::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId == gc::kSourceMenu) {
    ChooseSource(itemId);
    return 2;
  }
  if (menuId != gc::kPaneMenu) return 0;
  switch (itemId) {
    case gc::kRevertEntry:
      (void)LoadGradient(nullptr, 1);
      break;
    case gc::kLoadEntry:
      GetGradientControlHost()->LoadGradientFile(this, 1);
      break;
    case gc::kCollectionEntry:
      (void)GetUiHost()->HandleCommand(gc::kCmdShowCollection, nullptr, this);
      break;
    case gc::kSaveEntry:
      AskForLibraryPlace();
      break;
    default:
      break;
  }
  return 2;
}

// Reads into a local gradient first, so a file that cannot be opened, is not a gradient or fails
// to read leaves the working copy as it was. LoadGradient makes its own copy, so the local may go
// at the end.
void CKV4GradientPane::LoadCollectionFile(const gCFPath& path) {
  gCFile file;
  gCStatus status = file.OpenExisting(&path, FileAccessMode::kRead);
  if (status != kStatusOk) {
    ReportError(status, GradientText(gc::kReadFailed));
    return;
  }
  CGradientDef gradient;
  if (IsGradientFile(&file) == 0) {
    // No call has failed at this point, the file is just not a gradient, so the report carries the
    // text with an OK status.
    ReportError(kStatusOk, GradientText(gc::kReadFailed));
  } else if ((status = ReadGradientFile(&gradient, &file)) != kStatusOk) {
    ReportError(status, GradientText(gc::kReadFailed));
  } else {
    (void)LoadGradient(&gradient, 1);
  }
  (void)file.Close();  // read only
}

void CKV4GradientPane::AskForLibraryPlace() {
  CKV3ResourceCollection* library = GetGradientControlHost()->GetGradientLibrary();
  if (library == nullptr) return;
  CKV4AddToCategorySetup setup;
  setup.collection = library;
  // This mark comes back with the answer, and OnPaneMessage saves only when it finds it there.
  setup.value = gc::kSaveEntry;
  setup.title = GradientText(gc::kSaveEntry);
  setup.extension = GradientText(gc::kExtensionText);
  (void)GetUiHost()->HandleCommand(kShowAddItemToCategory, &setup, this);
}

void CKV4GradientPane::SaveIntoLibrary(const gCFPath& path) {
  CKV3ResourceCollection* library = GetGradientControlHost()->GetGradientLibrary();
  CGradientDef* gradient = GetWorkingGradient();
  if (library == nullptr || gradient == nullptr || !path.IsSet()) return;
  // Stands for no category until the path's folder has been matched by name. The file is saved
  // even if no category is found; only the rescan at the end depends on it.
  uint32_t category = 0xFFFFFFFFu;
  gCFolderRef folder;
  if (gCFPath::GetFolderRef(path, &folder) == kStatusOk) {
    gCString folderName;
    folder.GetName(&folderName);
    category = library->FindCategory(folderName);
  }
  // The working copy itself takes the file's name before it is written, and keeps it afterwards.
  gCString name;
  path.GetName(&name);
  (void)gradient->SetName(name);
  gCString target;
  path.GetPath(&target);
  // Never in place: a failed write leaves the library's old file of that name as it was.
  const gCStatus status = SaveGradientFile(*gradient, target, EngineColours());
  if (status != kStatusOk) {
    ReportError(status, GradientText(gc::kWriteFailed));
    return;
  }
  // Scanned only after a successful write, so that the category reads its folder with the new file
  // already in it.
  if (CKV3ResourceCategory* scanned = library->GetCategoryById(category)) (void)scanned->Scan(0);
}
