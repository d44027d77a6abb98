/*
 * Finds the collection of items that belongs to a package kind by asking the manager that holds
 * it. Stickers are reached by a message to the engine, gradients through the engine's gradient
 * manager, stencils through the tools' hooks, and the other kinds through the shared UI data
 * managers. A missing manager ends as a null collection, not as a refusal of the kind.
 */
#include "ui/packages/PackageLibraries.h"

#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilToolHooks.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "framework/core/gCCmdTarget.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/GradientCollection.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/PackageFormat.h"

namespace {

// The message carries the address of the local pointer for the answer, which starts null so that
// an unanswered message reads as no manager.
CKV3ResourceCollection* PackageStickerLibrary() {
  gCCmdTarget* engine = GetEngineCommandTarget();
  if (engine == nullptr) return nullptr;
  CStickerManager* manager = nullptr;
  (void)engine->ForwardToEngineNoFlag(stickermsg::kManager, 0,
                                      reinterpret_cast<uintptr_t>(&manager));
  return manager != nullptr ? manager->GetSheetCollection() : nullptr;
}

// dynamic_cast gives null for a null pointer or another class, so an engine, manager or library of
// an unexpected type ends in a null result.
CKV3ResourceCollection* PackageGradientLibrary() {
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  auto* manager =
      engine != nullptr ? dynamic_cast<CGradientManager*>(&engine->GetGradients()) : nullptr;
  auto* library =
      manager != nullptr ? dynamic_cast<GradientCollection*>(manager->GetLibrary()) : nullptr;
  return library != nullptr ? &library->Collection() : nullptr;
}

// The stencil manager lives in the application's slots, out of this folder's reach; it attaches
// itself to the tools' stencil hooks while it lives, which is where its library is found.
CKV3ResourceCollection* PackageStencilLibrary() {
  CKV3FrisketManager* manager = TheStencilToolHooks()->GetManager();
  return manager != nullptr ? manager->GetLibrary() : nullptr;
}

}  // namespace

// The return value and `*library` answer different questions: false means the kind has no library,
// true with null means it has one that cannot be reached now. `library` itself must not be null,
// as it is written first.
bool FindPackageLibrary(uint32_t kind, uint32_t toolCommand, CKV3ResourceCollection** library) {
  *library = nullptr;
  UiDataManagers& managers = GetUiDataManagers();
  switch (static_cast<PackageContentKind>(kind)) {
    case PackageContentKind::kStickerSheets:
      *library = PackageStickerLibrary();
      return true;
    // Presets are kept per tool, so this is the one kind that uses toolCommand.
    case PackageContentKind::kToolPresets:
      if (CKV3PresetManager* presets = managers.GetPresets())
        *library = presets->GetToolCollection(toolCommand, 1);
      return true;
    case PackageContentKind::kStencils:
      *library = PackageStencilLibrary();
      return true;
    case PackageContentKind::kSwatches:
      if (CKV3SwatchManager* swatches = managers.GetSwatches())
        *library = swatches->GetCollection();
      return true;
    case PackageContentKind::kCustomPickers:
      if (CKV3CustomPickerManager* pickers = managers.GetCustomPickers())
        *library = pickers->GetCollection();
      return true;
    case PackageContentKind::kPaperImages:
      if (CKV3CanvasPresetManager* canvas = managers.GetCanvasPresets())
        *library = canvas->GetGrains();
      return true;
    case PackageContentKind::kCanvasPresets:
      if (CKV3CanvasPresetManager* canvas = managers.GetCanvasPresets())
        *library = canvas->GetPresets();
      return true;
    case PackageContentKind::kGradients:
      *library = PackageGradientLibrary();
      return true;
    case PackageContentKind::kPatterns:
      if (CKV4PatternManager* patterns = managers.GetPatterns())
        *library = patterns->GetCollection();
      return true;
    // Numbers outside the enum end here too.
    default:
      return false;
  }
}
