// The program started as main() starts it: every hook that the hooks files of the engine's
// layers and tools, the stencils, the toolbox, script recording, the controls, the pods, the
// packages, the application, the paint cells, the engine, the floating panes and the image code
// list holds the program's own answer, not the default it had before anything was installed. The
// hooks are read from those files, so a hook listed there without a row here (and so without an
// installer checked) fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "HeadlessAppWorld.h"
#include "content/stencils/StencilUiHost.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "engine/backbone/core/StencilBlockWriter.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/backbone/undo/UndoRecordPeers.h"
#include "engine/cells/PageFileHost.h"
#include "engine/layers/commands/LayerClipboard.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/tools/base/BlendModeProperty.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/ImageResourceLoader.h"
#include "framework/image/ResourceBlockHost.h"
#include "framework/image/codecs/PsdImageHook.h"
#include "framework/image/psd/PsdIO.h"
#include "net/CKVUTransferManager.h"
#include "plugins/CPSFilterPluginManager.h"
#include "script/recording/CScriptManager.h"
#include "support/TestPaths.h"
#include "toolbox/ToolboxHost.h"
#include "ui/controls/ControlMenuHost.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/floating/mover/CanvasMoverHost.h"
#include "ui/floating/references/ReferenceHost.h"
#include "ui/floating/stylus/StylusSetHooks.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/PackageSpraySheet.h"
#include "ui/panels/ReferenceImagesHook.h"
#include "ui/panes/CanvasControlsHost.h"
#include "ui/pods/PodHost.h"

namespace {

// The hooks files this table answers for, from the checkout's root.
const char* const kHookFiles[] = {"engine/layers/Hooks.md",
                                  "engine/tools/Hooks.md",
                                  "content/stencils/Hooks.md",
                                  "toolbox/Hooks.md",
                                  "script/recording/Hooks.md",
                                  "ui/controls/Hooks.md",
                                  "ui/pods/Hooks.md",
                                  "ui/packages/Hooks.md",
                                  "app/Hooks.md",
                                  "engine/cells/Hooks.md",
                                  "engine/backbone/Hooks.md",
                                  "ui/floating/Hooks.md",
                                  "framework/image/Hooks.md",
                                  "framework/image/codecs/Hooks.md",
                                  "framework/image/psd/Hooks.md"};

// What a hook holds, as a number to compare: an address, a function's address or a value.
template <class T>
uint64_t HeldValue(T held) {
  if constexpr (std::is_integral_v<T>)
    return static_cast<uint64_t>(held);
  else
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(held));
}

enum class After {
  kInstalled,       // the program installs an answer of its own over the default
  kDefaultAnswers,  // the default is the program's answer: the start puts it back
};

struct HookRow {
  const char* name;
  std::function<uint64_t()> reset;  // puts the default back and says what it is
  std::function<uint64_t()> held;
  After after;
};

// Each row's setter given its empty value puts the hook's default back.
#define HOOK_ROW(setter, getter, empty, after)                \
  HookRow {                                                   \
#setter, [] { setter(empty); return HeldValue(getter()); }, \
            [] { return HeldValue(getter()); }, After::after \
  }

const std::vector<HookRow>& Rows() {
  static const std::vector<HookRow> rows = {
      // engine/layers
      HOOK_ROW(SetLayerEngineHost, GetLayerEngineHost, nullptr, kInstalled),
      HOOK_ROW(SetUndoJournal, GetUndoJournal, nullptr, kInstalled),
      HOOK_ROW(SetLayerContentHost, GetLayerContentHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasTracingHost, GetCanvasTracingHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasTransformOverlayHost, GetCanvasTransformOverlayHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasSymmetryGuidesHost, GetCanvasSymmetryGuidesHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasReferenceNotices, GetCanvasReferenceNotices, nullptr, kInstalled),
      HOOK_ROW(SetCanvasViewOverlayHost, GetCanvasViewOverlayHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasRenderer, GetCanvasRenderer, nullptr, kInstalled),
      HOOK_ROW(SetCanvasPenHost, GetCanvasPenHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasColourSampler, GetCanvasColourSampler, nullptr, kInstalled),
      HOOK_ROW(SetCanvasSelectionHost, GetCanvasSelectionHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasScriptRecorder, GetCanvasScriptRecorder, nullptr, kInstalled),
      HOOK_ROW(SetCanvasContentHost, GetCanvasContentHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasInterfaceHost, GetCanvasInterfaceHost, nullptr, kInstalled),
      HOOK_ROW(SetCanvasLayerTransformHost, GetCanvasLayerTransformHost, nullptr, kInstalled),
      HOOK_ROW(SetLayerTransformOverlay, GetLayerTransformOverlay, nullptr, kInstalled),
      HOOK_ROW(SetLayerScriptRecorder, GetLayerScriptRecorder, nullptr, kInstalled),
      HOOK_ROW(SetLayerInterfaceCommands, GetLayerInterfaceCommands, nullptr, kInstalled),
      HOOK_ROW(SetLayerClipboardFormat, GetLayerClipboardFormat, 0u, kInstalled),
      // engine/tools (the content hooks are the stencils' too)
      HOOK_ROW(SetToolEngineHost, GetToolEngineHost, nullptr, kInstalled),
      HOOK_ROW(SetToolScriptSink, GetToolScriptSink, nullptr, kInstalled),
      HOOK_ROW(SetToolContentHooks, GetToolContentHooks, nullptr, kInstalled),
      HOOK_ROW(SetToolUiHooks, GetToolUiHooks, nullptr, kInstalled),
      // The application's blend-mode list and string table are the default's own answers.
      HOOK_ROW(SetBlendModeTexts, GetBlendModeTexts, nullptr, kDefaultAnswers),
      // content/stencils
      HOOK_ROW(SetStencilUiHost, GetStencilUiHost, nullptr, kInstalled),
      HOOK_ROW(SetUndoRecordPeers, GetUndoRecordPeers, nullptr, kInstalled),
      HOOK_ROW(SetStencilBlockWriter, GetStencilBlockWriter, nullptr, kInstalled),
      // toolbox
      HOOK_ROW(SetToolboxHost, GetToolboxHost, nullptr, kInstalled),
      // script/recording: the script manager the engine makes installs its recorders
      HOOK_ROW(SetContentScriptRecorder, GetContentScriptRecorder, nullptr, kInstalled),
      HOOK_ROW(SetStickerScriptRecorder, GetStickerScriptRecorder, nullptr, kInstalled),
      // ui/controls, ui/pods, ui/packages
      HOOK_ROW(SetControlMenuHost, GetControlMenuHost, nullptr, kInstalled),
      HOOK_ROW(SetControlMenuShower, GetControlMenuShower, nullptr, kInstalled),
      HOOK_ROW(SetGradientControlHost, GetGradientControlHost, nullptr, kInstalled),
      HOOK_ROW(SetPodHost, GetPodHost, nullptr, kInstalled),
      HOOK_ROW(SetPackageRescanHook, GetPackageRescanHook, nullptr, kInstalled),
      HOOK_ROW(SetSpraySheetReader, GetSpraySheetReader, nullptr, kInstalled),
      // app, engine/cells: the engine's journal names the page files while it lives; the fonts
      // are the system's own, which is the default.
      HOOK_ROW(SetPageFileHost, GetPageFileHost, nullptr, kInstalled),
      HOOK_ROW(SetSystemFontSource, GetSystemFontSource, nullptr, kDefaultAnswers),
      // engine/backbone: the application's host and the UI manager while they live
      HOOK_ROW(SetEngineHost, GetEngineHost, nullptr, kInstalled),
      HOOK_ROW(SetUiHost, GetUiHost, nullptr, kInstalled),
      HOOK_ROW(SetSymmetryUndoRecorder, GetSymmetryUndoRecorder, nullptr, kInstalled),
      HOOK_ROW(SetReferenceContainerWriter, GetReferenceContainerWriter, nullptr, kInstalled),
      // ui/floating (the reference panes' notices and content hooks are above)
      HOOK_ROW(SetReferenceHost, &GetReferenceHost, nullptr, kInstalled),
      // Both operations, or 0.
      HookRow{
          "SetStylusSetHooks",
          [] {
            SetStylusSetHooks(nullptr, nullptr);
            return uint64_t{GetStylusSetSave() != nullptr && GetStylusSetLoad() != nullptr};
          },
          [] { return uint64_t{GetStylusSetSave() != nullptr && GetStylusSetLoad() != nullptr}; },
          After::kInstalled},
      HOOK_ROW(SetCanvasMoverHost, GetCanvasMoverHost, nullptr, kInstalled),
      HOOK_ROW(SetReferenceImagesHook, &GetReferenceImagesHook, nullptr, kInstalled),
      HOOK_ROW(SetCanvasControlsHost, GetCanvasControlsHost, nullptr, kInstalled),
      // framework/image, its codecs and PSD files: the program's resources and the PSD code
      HOOK_ROW(SetImageResourceLoader, GetImageResourceLoader, nullptr, kInstalled),
      HOOK_ROW(SetResourceBlockHost, GetResourceBlockHost, nullptr, kInstalled),
      HookRow{"SetPsdImageHooks",
              [] {
                SetPsdImageHooks(nullptr, nullptr);
                return uint64_t{GetPsdReadHook() != nullptr && GetPsdWriteHook() != nullptr};
              },
              [] { return uint64_t{GetPsdReadHook() != nullptr && GetPsdWriteHook() != nullptr}; },
              After::kInstalled},
      HOOK_ROW(SetPsdThumbnailEncoder, GetPsdThumbnailEncoder, nullptr, kInstalled),
      // The engine's members, made through the application's host: 1 once all four are the
      // program's own (the engine's do-nothing ones before).
      HookRow{"SetScriptManager", [] { return uint64_t{0}; },
              [] {
                auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
                return uint64_t{engine != nullptr &&
                                dynamic_cast<CScriptManager*>(&engine->GetScriptManager()) &&
                                dynamic_cast<CKVUTransferManager*>(&engine->GetUpdateClient()) &&
                                dynamic_cast<CStickerManager*>(engine->GetStickerManager()) &&
                                dynamic_cast<CPSFilterPluginManager*>(engine->GetFilterPlugins())};
              },
              After::kInstalled},
  };
  return rows;
}

#undef HOOK_ROW

// The hooks a hooks file lists: the table rows whose first cell opens with a setter's name.
std::set<std::string> ListedHooks(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  static const std::regex row(R"(^\|\s*`(Set[A-Z][A-Za-z0-9]*)`)");
  std::set<std::string> names;
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, row)) names.insert(m[1]);
  return names;
}

class HookDefaultsStartUp : public appworld::HeadlessAppWorld {
 protected:
  void SetUp() override {
    // What each hook holds before anything is installed, learnt by putting its default back.
    for (const HookRow& r : Rows()) defaults_[r.name] = r.reset();
    HeadlessAppWorld::SetUp();
  }

  std::map<std::string, uint64_t> defaults_;
};

TEST_F(HookDefaultsStartUp, EveryListedHookHasARowAndEveryRowIsListed) {
  std::set<std::string> listed;
  for (const char* file : kHookFiles) {
    const std::set<std::string> names =
        ListedHooks(std::string(testpaths::kSourceRoot) + "/" + file);
    EXPECT_FALSE(names.empty()) << file << " lists no hook: the table's form changed";
    listed.insert(names.begin(), names.end());
  }
  std::set<std::string> rows;
  for (const HookRow& r : Rows()) rows.insert(r.name);
  for (const std::string& name : listed)
    EXPECT_TRUE(rows.count(name)) << name << " is listed but has no row: is it installed?";
  for (const std::string& name : rows)
    EXPECT_TRUE(listed.count(name)) << name << " has a row but no hooks file lists it";
}

TEST_F(HookDefaultsStartUp, NoHookHoldsItsDefaultOnceTheProgramHasStarted) {
  for (const HookRow& r : Rows()) {
    SCOPED_TRACE(r.name);
    const uint64_t held = r.held();
    if (r.after == After::kInstalled)
      EXPECT_NE(held, defaults_[r.name]) << "still the default";
    else
      EXPECT_EQ(held, defaults_[r.name]) << "the default is the program's answer";
  }
}

}  // namespace
