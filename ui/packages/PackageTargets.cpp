/*
 * Turns a package's kind and group name into a base folder and the levels below it. A table gives
 * most kinds their file location, while languages and tool presets find their base in branches of
 * their own. The name is checked before any folder is looked up or made, and the place is filled
 * only once everything has succeeded.
 */
#include "ui/packages/PackageTargets.h"

#include "engine/backbone/uihost/CommandTable.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/packages/PackageFormat.h"

namespace {

struct PackageKindRow {
  uint32_t location;
  uint32_t titleText;
};

// Indexed by kind, so the rows must stay in the order of the kind numbers. A row left out at the
// end would compile and read as zeros.
constexpr PackageKindRow kPackageKindRows[kPackageKindCount] = {
    {0, 3000000600u},                       // languages: the user's language folder
    {kLocationStickerSheets, 109021u},      // sticker sheets
    {kLocationToolPresets, 109023u},        // tool presets, below the tool's folder
    {kLocationStencils, 109020u},           // stencils
    {kLocationSwatches, 109036u},           // swatches
    {kLocationSizePresets, 3000000601u},    // size presets
    {kLocationCustomPickers, 124300u},      // custom colour pickers
    {kLocationPaperImages, 124500u},        // paper images
    {kLocationCanvasPresets, 3000000602u},  // canvas presets
    {kLocationScripts, 3000000603u},        // scripts
    {kLocationGradients, 3000000656u},      // gradients
    {kLocationPatterns, 3000000657u},       // patterns
};

}  // namespace

uint32_t PackageKindLocation(uint32_t kind) {
  return kind < kPackageKindCount ? kPackageKindRows[kind].location : 0;
}

uint32_t PackageKindTitleText(uint32_t kind) {
  return kind < kPackageKindCount ? kPackageKindRows[kind].titleText : 0;
}

// `create` reaches only the user data folder; the Languages folder itself is not made here but by
// FindPackageGroupPlace.
gCStatus GetUserLanguagesFolder(gCFolderRef* folder, uint32_t create) {
  if (folder == nullptr) return kStatusBadParameter;
  gCFolderRef data;
  if (CKV3FileLocationManager::GetUserDataFolder(&data, create) != kStatusOk)
    return kStatusCreateFailed;
  gCFPath languages;
  if (data.Append(gCString(u"Languages"), &languages) != kStatusOk) return kStatusCreateFailed;
  gCString text;
  languages.GetPath(&text);
  return folder->SetPath(text.Concat(gCString(u"/")));
}

gCStatus FindPackageGroupPlace(uint32_t kind, uint32_t toolCommand, const gCString& name,
                               uint32_t create, PackageGroupPlace* place, PackageNameFault* fault) {
  if (place == nullptr) return kStatusBadParameter;
  if (fault != nullptr) *fault = PackageNameFault::kNone;
  if (name.IsEmpty() || kind >= kPackageKindCount) return kStatusBadParameter;
  gCArray<gCString> levels;
  // A refused name ends the call here, even with `create`, before a folder could be made for it.
  const PackageNameFault nameFault = SplitPackageFolderPath(name, &levels);
  if (nameFault != PackageNameFault::kNone) {
    if (fault != nullptr) *fault = nameFault;
    return kStatusPathName;
  }
  gCFolderRef base;
  if (kind == static_cast<uint32_t>(PackageContentKind::kLanguages)) {
    if (GetUserLanguagesFolder(&base, create) != kStatusOk) return kStatusBadParameter;
    if (create != 0 && !base.Exists() && base.Create() != kStatusOk) return kStatusBadParameter;
  } else if (kind == static_cast<uint32_t>(PackageContentKind::kToolPresets)) {
    // Tool presets lie in a folder named after their tool's command, so without a usable command
    // name there is no place for them.
    if (toolCommand == kNoPackageTool) return kStatusBadParameter;
    const gCString tool = GetCommandName(toolCommand);
    if (tool.IsEmpty() || CheckPackageName(tool) != PackageNameFault::kNone)
      return kStatusBadParameter;
    if (CKV3FileLocationManager::GetDefaultFolder(kLocationToolPresets, &base, create) != kStatusOk)
      return kStatusBadParameter;
    // The tool's folder goes in front of the package's own levels: with a tool named Spray,
    // "Ink:Soft" becomes Spray, Ink, Soft.
    if (levels.InsertAt(0, tool) != kStatusOk) return kStatusNoMemory;
    // The name may bring eight levels and the tool adds one, so nine are let through.
    if (levels.Count() > kMaxPackageFolderLevels + 1) {
      if (fault != nullptr) *fault = PackageNameFault::kTooDeep;
      return kStatusPathName;
    }
  } else if (CKV3FileLocationManager::GetDefaultFolder(PackageKindLocation(kind), &base, create) !=
             kStatusOk) {
    return kStatusBadParameter;
  }
  place->base = base;
  // The cast moves the array, so `levels` must not be used after this line.
  place->levels = static_cast<gCArray<gCString>&&>(levels);
  return kStatusOk;
}
