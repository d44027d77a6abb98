// The brush import pane's OK: a sticker spray preset of every picked brush, its sheet one
// sticker of the brush's tip, written into the category the tool presets pane shows.
#include <memory>

#include "content/stickers/stickers/StickerGun.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/BrushImportIds.h"
#include "ui/floating/stickers/BrushImportParts.h"
#include "ui/floating/stickers/CKV3PSBrushImportPane.h"
#include "ui/panels/CKV3ToolPresetsPane.h"
#include "ui/panes/ItemNames.h"

namespace {

namespace bip = brush_import_ids;

// The smallest tip the spray's conversion takes.
constexpr int32_t kSmallestTip = 3;

// Null when there is no preset manager or no spray collection. FindDestination and Dismiss both
// check the result before using it.
CKV3ResourceCollection* SprayCollection() {
  CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
  return presets != nullptr ? presets->GetToolCollection(bip::kStickerSprayCommand, 1) : nullptr;
}

// Null without a host, and also when the panel found under the id is of another class, since the
// cast is checked at run time.
CKV3ToolPresetsPane* PresetsPane() {
  UiHost* host = GetUiHost();
  return host != nullptr ? dynamic_cast<CKV3ToolPresetsPane*>(
                               host->GetPanel(bip::kToolPresetsPane, nullptr, 0, nullptr))
                         : nullptr;
}

// The tip as a colour icon, inverted so the shape shows dark on light.
std::unique_ptr<CImage> TipIcon(const CImage8& tip) {
  // The icon has the tip's own size, so the scaling call changes no dimensions. It serves to carry
  // the 8-bit tip into a colour image.
  auto icon = std::make_unique<CImage>(tip.GetWidth(), tip.GetHeight());
  if (!icon->IsAllocated() ||
      ScaleImageBilinear(icon.get(), const_cast<CImage8*>(&tip)) != kStatusOk)
    return nullptr;
  CImNav nav(icon.get());
  if (!nav.IsLocked()) return nullptr;
  // The mask flips the three low bytes of a pixel and keeps the top one: 0xFFFFFFFF becomes
  // 0xFF000000.
  for (int32_t y = 0; y < icon->GetHeight(); ++y)
    for (int32_t x = 0; x < icon->GetWidth(); ++x) nav.Row(y)[x] ^= 0x00FFFFFFu;
  return icon;
}

}  // namespace

// Tries the category shown in the tool presets pane first, then the spray collection's user root.
// A folder counts only if it exists on disk. When neither does, the result is false and the
// caller's folder is left unchanged.
bool CKV3PSBrushImportPane::FindDestination(gCFolderRef* folder) {
  CKV3ResourceCollection* spray = SprayCollection();
  if (CKV3ToolPresetsPane* pane = PresetsPane())
    if (pane->GetCurrentCategory() != bip::kNoCategory) {
      UiHost* host = GetUiHost();
      CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
      // The pane's category id is looked up in the collection of the current tool. A null at any
      // step leaves the category null, and the search goes on to the user root below.
      const uint32_t command = host != nullptr ? ToolIdToCommand(host->GetCurrentTool()) : 0;
      CKV3ResourceCollection* current =
          presets != nullptr ? presets->GetToolCollection(command, 1) : nullptr;
      CKV3ResourceCategory* category =
          current != nullptr ? current->GetCategoryById(pane->GetCurrentCategory()) : nullptr;
      if (gCFolderRef* user = category != nullptr ? category->GetUserFolder(1) : nullptr)
        if (user->Exists()) {
          *folder = *user;
          return true;
        }
    }
  if (const gCFolderRef* user = spray != nullptr ? spray->GetUserRoot() : nullptr)
    if (user->Exists()) {
      *folder = *user;
      return true;
    }
  return false;
}

// Returns how many picked brushes failed, and a failure does not stop the ones after it. With
// three picked and one tip only 2 pixels wide, two go on to be written and the result is at least
// 1. One spray object is reused for all brushes, so each conversion must succeed before its preset
// is written.
int32_t CKV3PSBrushImportPane::MakePresets(const gCFolderRef& folder) {
  auto gun = std::make_unique<CStickerGun>();
  const gCString extension = AppStringPart(bip::kPresetExtensionText, 0);
  int32_t errors = 0;
  for (int32_t i = 0; i < rows_.Count(); ++i) {
    if (!IsSelected(i)) continue;
    // The row's widget carries the brush's index as user data, so the row number itself is not
    // used to reach the brush. An index past the end is skipped and not counted as an error.
    const uint64_t n = rows_[i]->GetWidget()->GetUserData(0);
    if (n >= brushes_.size()) continue;
    const PSBrush& brush = brushes_[static_cast<size_t>(n)];
    // A tip the conversion ignores would leave the spray holding the brush before's sheet: a
    // preset named after this brush spraying another's shape. It fails instead.
    if (brush.tip == nullptr || !brush.tip->IsAllocated() || brush.tip->GetWidth() < kSmallestTip ||
        brush.tip->GetHeight() < kSmallestTip ||
        ConvertPSBrushToStickerSheet(gun.get(), brush) != kStatusOk) {
      ++errors;
      continue;
    }
    CKV3ToolPreset preset;
    // The icon is optional: if it can't be made or set, the preset is still written and no error
    // is counted.
    if (std::unique_ptr<CImage> icon = TipIcon(*brush.tip)) (void)preset.SetIcon(icon.get());
    gCFPath file;
    if (brush_import::PickPresetFile(folder, brush_import::CleanPresetName(brush.name), extension,
                                     &file) != kStatusOk) {
      ++errors;
      continue;
    }
    (void)preset.SetFilePath(&file);
    gCString target;
    file.GetFullPath(&target);
    CStickerGun* tool = gun.get();
    // The writer borrows the preset and the spray object, which both outlive this call. A failed
    // write counts as one more error, and the loop goes on with the next brush.
    const gCStatus written = SaveFileAtomically(
        target, [&preset, tool](gCStream& out) { return preset.Write(&out, tool); });
    if (written != kStatusOk) ++errors;
  }
  return errors;
}

// Imports only for OK with rows in the list, but closes the pane whatever the result was and
// however the import went. Several failed brushes give a single error message.
gCStatus CKV3PSBrushImportPane::Dismiss(uint32_t result) {
  if (result == kControlPaneOkId && rows_.Count() > 0) {
    CKV3ResourceCollection* spray = SprayCollection();
    if (spray != nullptr) {
      gCFolderRef folder;
      if (FindDestination(&folder)) {
        const int32_t errors = MakePresets(folder);
        if (errors > 0)
          if (UiHost* host = GetUiHost())
            host->ShowErrorMessage(kStatusCreateFailed, AppStringPart(bip::kFailedText, 0));
      }
      (void)spray->Rescan();
      // The pane is told after the rescan, so the collection has already been read again when it
      // handles the message.
      if (CKV3ToolPresetsPane* pane = PresetsPane())
        (void)pane->HandleMessage(bip::kMsgToolChanged, reinterpret_cast<uintptr_t>(this), 0, 1);
    }
  }
  return Close(0, 1, 0);
}
