/*
 * Tells whether a file may join a package group of a given kind, judging scripts by their path and
 * other kinds by opening the file and running the kind's own test on it. A file that cannot be
 * opened is refused, and a tool preset refused for its tool alone also hands back that tool, so
 * the caller can choose another group. A second function maps a kind to the file location its open
 * dialog uses.
 */
#include "ui/packages/PackageKindFiles.h"

#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "script/recording/CScriptManager.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3SizePreset.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/FileLocationIds.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageTargets.h"

bool PackageKindAcceptsFile(uint32_t kind, const gCString& path, uint32_t groupTool,
                            uint32_t* presetTool) {
  // Set before the first return, so a caller never reads an old tool after a refusal.
  if (presetTool != nullptr) *presetTool = kNoPackageTool;
  if (kind == static_cast<uint32_t>(PackageContentKind::kScripts))
    return CScriptManager::IsScriptFile(path);
  // Refused before the file is opened; the bound also covers numbers outside the enum.
  if (kind == static_cast<uint32_t>(PackageContentKind::kLanguages) || kind >= kPackageKindCount)
    return false;
  const gCFRef ref(path);
  gCFile file;
  if (file.OpenExisting(&ref, FileAccessMode::kRead) != kStatusOk) return false;
  bool accepted = false;
  switch (static_cast<PackageContentKind>(kind)) {
    case PackageContentKind::kStickerSheets:
      accepted = IsStickerSheetFile(&file);
      break;
    case PackageContentKind::kToolPresets: {
      if (!CKV3ToolPreset::IsPresetFile(&file)) break;
      CKV3ToolPreset preset;
      if (preset.ReadFromStream(&file, 1) != kStatusOk) break;
      // A preset of tool 7 offered to a group of tool 5 is refused with 7 in `*presetTool`; an
      // unreadable preset leaves 0xFFFFFFFF there.
      accepted = preset.GetTool() == groupTool;
      if (!accepted && presetTool != nullptr) *presetTool = preset.GetTool();
      break;
    }
    case PackageContentKind::kStencils:
    case PackageContentKind::kCustomPickers:
    case PackageContentKind::kPaperImages:
    case PackageContentKind::kPatterns:
      accepted = IsKnownImageFormat(&file);
      break;
    case PackageContentKind::kSwatches:
      accepted = CKV3SwatchManager::IsSwatchStream(&file) != 0;
      break;
    case PackageContentKind::kSizePresets:
      accepted = CKV3SizePreset::IsSizePresetStream(&file) != 0;
      break;
    case PackageContentKind::kCanvasPresets:
      accepted = CKV3CanvasPreset::IsPresetFile(&file) != 0;
      break;
    case PackageContentKind::kGradients:
      accepted = IsGradientFile(&file) != 0;
      break;
    default:
      break;
  }
  (void)file.Close();  // read only
  return accepted;
}

uint32_t PackageKindFileLocation(uint32_t kind) {
  // The open dialogs are those of the kinds' own folders, but for languages, which have none.
  if (kind == static_cast<uint32_t>(PackageContentKind::kLanguages)) return 0;
  return PackageKindLocation(kind);
}
