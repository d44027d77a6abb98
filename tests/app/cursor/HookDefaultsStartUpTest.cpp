// The program started as main() starts it (InstallHooks, then the cursor manager's
// registration, then the instance and the start-up): every hook that a Hooks.md file anywhere in
// the tree lists holds the program's own answer, not the default it had before anything was
// installed, and every registration they list has filled its entries. The files are found by
// walking the tree, so a new file, or a hook added to one without a row here (and so without an
// installer checked), fails. A hook the files keep for tests, the platform or another program
// says so in its Issue cell ("test seam: ...") and is skipped with that reason; one whose
// default is the program's answer says so there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "app/AppCursorHooks.h"
#include "app/HeadlessAppWorld.h"
#include "app/cursor/CursorInstall.h"
#include "content/stencils/StencilUiHost.h"
#include "content/stickers/selection/SelectionState.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "engine/backbone/core/StencilBlockWriter.h"
#include "engine/backbone/document/TextLayerFileHost.h"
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
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/MonitorQueries.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMessageBox.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/ImageResourceLoader.h"
#include "framework/image/ResourceBlockHost.h"
#include "framework/image/codecs/PsdImageHook.h"
#include "framework/image/psd/PsdIO.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppWin.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/ClipboardImage.h"
#include "framework/shell/gCFileDlg.h"
#include "framework/shell/gCProgress.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/WidgetFactory.h"
#include "net/CKVUTransferManager.h"
#include "platform/Audio.h"
#include "platform/Backend.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/FilterPluginHost.h"
#include "plugins/host/FilterColours.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "support/TestPaths.h"
#include "toolbox/ToolboxHost.h"
#include "ui/controls/ControlMenuHost.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/controls/GradientControlHost.h"
#include "ui/data/SwatchToolboxHost.h"
#include "ui/data/ToolPresetHost.h"
#include "ui/floating/mover/CanvasMoverHost.h"
#include "ui/floating/references/ReferenceHost.h"
#include "ui/floating/stylus/StylusSetHooks.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/PackageSpraySheet.h"
#include "ui/panels/LayerPropRecorder.h"
#include "ui/panels/LibraryStencilPane.h"
#include "ui/panels/LibraryToolbox.h"
#include "ui/panels/ReferenceImagesHook.h"
#include "ui/panels/ShortcutStore.h"
#include "ui/panels/SwatchToolboxPins.h"
#include "ui/panels/ToolPresetsToolbox.h"
#include "ui/panels/toolbox/ToolboxPanelHost.h"
#include "ui/panels/workbench/WorkbenchHost.h"
#include "ui/panes/CAdjustmentDlgBase.h"
#include "ui/panes/CanvasControlsHost.h"
#include "ui/panes/LanguageFolders.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/panes/PaneRoom.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/pods/PodHost.h"

namespace hookdefaults {

// What a hook holds, as a number to compare: an address, a function's address or a value.
template <class T>
uint64_t HeldValue(T held) {
  if constexpr (std::is_integral_v<T>)
    return static_cast<uint64_t>(held);
  else
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(held));
}

struct HookRow {
  const char* name;
  std::function<uint64_t()> reset;  // puts the default back and says what it is
  std::function<uint64_t()> held;
};

// Each row's setter given its empty value puts the hook's default back.
#define HOOK_ROW(setter, getter, empty)                       \
  HookRow {                                                   \
#setter, [] { setter(empty); return HeldValue(getter()); }, \
            [] { return HeldValue(getter()); } \
  }
// A getter that answers a reference: the object's address.
#define HOOK_REF_ROW(setter, getter, empty)                    \
  HookRow {                                                    \
#setter, [] { setter(empty); return HeldValue(&getter()); }, \
            [] { return HeldValue(&getter()); } \
  }
// A hook held as a std::function: 1 while one is set, 0 for the empty default.
#define HOOK_FN_ROW(setter, getter)                                          \
  HookRow {                                                                  \
#setter, [] { setter({}); return uint64_t{static_cast<bool>(getter())}; }, \
            [] { return uint64_t{static_cast<bool>(getter())}; } \
  }

// The engine's members, made through the application's host: 1 once the member is the
// program's own (the engine's do-nothing one before). Nothing to reset: the engine is new.
template <class Own, class Member>
HookRow EngineMemberRow(const char* name, Member member) {
  return HookRow{name, [] { return uint64_t{0}; },
                 [member] {
                   auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
                   return uint64_t{engine != nullptr && dynamic_cast<Own*>(member(*engine))};
                 }};
}

// A registration: 1 once every id it fills answers, 0 after each is taken back out.
HookRow ToolsRow(const char* name, std::vector<uint32_t> tools) {
  auto all = [tools] {
    return uint64_t{std::all_of(tools.begin(), tools.end(), IsToolRegistered)};
  };
  return HookRow{name,
                 [tools, all] {
                   for (uint32_t id : tools) (void)RegisterTool(id, nullptr);
                   return all();
                 },
                 all};
}
HookRow PanesRow(const char* name, std::vector<PaneId> panes) {
  auto all = [panes] {
    return uint64_t{std::all_of(panes.begin(), panes.end(),
                                [](PaneId id) { return FindPaneMaker(id) != nullptr; })};
  };
  return HookRow{name,
                 [panes, all] {
                   for (PaneId id : panes) (void)RegisterPaneMaker(id, nullptr);
                   return all();
                 },
                 all};
}

const std::vector<HookRow>& Rows() {
  static const std::vector<HookRow> rows = {
      // platform
      HOOK_ROW(plat::SetActiveBackend, plat::ActiveBackend, nullptr),
      HOOK_REF_ROW(plat::SetActiveClipboard, plat::ActiveClipboard, nullptr),
      HOOK_REF_ROW(plat::SetActiveDialogs, plat::ActiveDialogs, nullptr),
      HOOK_ROW(plat::SetAudioDeviceFactory, plat::GetAudioDeviceFactory, nullptr),
      // framework/core
      HOOK_ROW(SetImageCodecProvider, GetImageCodecProvider, nullptr),
      HOOK_REF_ROW(SetMonitorHost, GetMonitorHost, nullptr),
      HOOK_REF_ROW(SetMessageBoxHost, GetMessageBoxHost, nullptr),
      HOOK_REF_ROW(SetModalStateHost, GetModalStateHost, nullptr),
      HOOK_ROW(SetUICommandTarget, GetUICommandTarget, nullptr),
      HOOK_ROW(SetEngineCommandTarget, GetEngineCommandTarget, nullptr),
      // framework/shell
      // The set is copied in: its system file and string table tell.
      HookRow{"SetAppResources",
              [] {
                SetAppResources(nullptr);
                return uint64_t{GetAppResources().systemFile != nullptr} +
                       (GetAppResources().strings != nullptr);
              },
              [] {
                return uint64_t{GetAppResources().systemFile != nullptr} +
                       (GetAppResources().strings != nullptr);
              }},
      HOOK_ROW(SetAppSoundDevice, GetAppSoundDevice, nullptr),
      HOOK_ROW(SetProgressHost, GetProgressHost, nullptr),
      HOOK_ROW(SetDialogWindowEnabler, GetDialogWindowEnabler, nullptr),
      HOOK_ROW(SetWindowIconLoader, GetWindowIconLoader, nullptr),
      HookRow{"SetClipboardImageCodecs",
              [] {
                SetClipboardImageCodecs(DefaultClipboardImageCodecs());
                return HeldValue(GetClipboardImageCodecs().load);
              },
              [] { return HeldValue(GetClipboardImageCodecs().load); }},
      HOOK_ROW(SetTabletManagerFactory, GetTabletManagerFactory, nullptr),
      HOOK_ROW(SetBackdropFactory, GetBackdropFactory, nullptr),
      HOOK_ROW(SetWidgetBackdropFn, GetWidgetBackdropFn, nullptr),
      HOOK_ROW(SetKeyTakenFn, GetKeyTakenFn, nullptr),
      HOOK_ROW(SetResolverMessageHandler, GetResolverMessageHandler, nullptr),
      // engine/layers
      HOOK_ROW(SetLayerEngineHost, GetLayerEngineHost, nullptr),
      HOOK_ROW(SetUndoJournal, GetUndoJournal, nullptr),
      HOOK_ROW(SetLayerContentHost, GetLayerContentHost, nullptr),
      HOOK_ROW(SetCanvasTracingHost, GetCanvasTracingHost, nullptr),
      HOOK_ROW(SetCanvasTransformOverlayHost, GetCanvasTransformOverlayHost, nullptr),
      HOOK_ROW(SetCanvasSymmetryGuidesHost, GetCanvasSymmetryGuidesHost, nullptr),
      HOOK_ROW(SetCanvasReferenceNotices, GetCanvasReferenceNotices, nullptr),
      HOOK_ROW(SetCanvasViewOverlayHost, GetCanvasViewOverlayHost, nullptr),
      HOOK_ROW(SetCanvasRenderer, GetCanvasRenderer, nullptr),
      HOOK_ROW(SetCanvasPenHost, GetCanvasPenHost, nullptr),
      HOOK_ROW(SetCanvasColourSampler, GetCanvasColourSampler, nullptr),
      HOOK_ROW(SetCanvasSelectionHost, GetCanvasSelectionHost, nullptr),
      HOOK_ROW(SetCanvasScriptRecorder, GetCanvasScriptRecorder, nullptr),
      HOOK_ROW(SetCanvasContentHost, GetCanvasContentHost, nullptr),
      HOOK_ROW(SetCanvasInterfaceHost, GetCanvasInterfaceHost, nullptr),
      HOOK_ROW(SetCanvasLayerTransformHost, GetCanvasLayerTransformHost, nullptr),
      HOOK_ROW(SetLayerTransformOverlay, GetLayerTransformOverlay, nullptr),
      HOOK_ROW(SetLayerScriptRecorder, GetLayerScriptRecorder, nullptr),
      HOOK_ROW(SetLayerInterfaceCommands, GetLayerInterfaceCommands, nullptr),
      HOOK_ROW(SetLayerClipboardFormat, GetLayerClipboardFormat, 0u),
      // engine/tools (the content hooks are the stencils' and the references' too)
      HOOK_ROW(SetToolEngineHost, GetToolEngineHost, nullptr),
      HOOK_ROW(SetToolScriptSink, GetToolScriptSink, nullptr),
      HOOK_ROW(SetToolContentHooks, GetToolContentHooks, nullptr),
      HOOK_ROW(SetToolUiHooks, GetToolUiHooks, nullptr),
      HOOK_ROW(SetBlendModeTexts, GetBlendModeTexts, nullptr),
      // content/stencils
      HOOK_ROW(SetStencilUiHost, GetStencilUiHost, nullptr),
      HOOK_ROW(SetUndoRecordPeers, GetUndoRecordPeers, nullptr),
      HOOK_ROW(SetStencilBlockWriter, GetStencilBlockWriter, nullptr),
      // content/stickers: its selection, stickers and text layers
      HOOK_REF_ROW(SetStickerRenderer, GetStickerRenderer, nullptr),
      HOOK_ROW(SetSelectionOutlineHost, GetSelectionOutlineHost, nullptr),
      HOOK_ROW(SetSelectionOutlineOwner, GetSelectionOutlineOwner, nullptr),
      HOOK_ROW(SetStickerUiHost, GetStickerUiHost, nullptr),
      HOOK_ROW(SetTextLayerFileHost, GetTextLayerFileHost, nullptr),
      // toolbox
      HOOK_ROW(SetToolboxHost, GetToolboxHost, nullptr),
      // script/recording: the script manager the engine makes installs its recorders
      HOOK_ROW(SetContentScriptRecorder, GetContentScriptRecorder, nullptr),
      HOOK_ROW(SetStickerScriptRecorder, GetStickerScriptRecorder, nullptr),
      HOOK_ROW(SetScriptInterfaceHost, GetScriptInterfaceHost, nullptr),
      // plugins
      HOOK_ROW(SetFilterPluginHost, GetFilterPluginHost, nullptr),
      HOOK_FN_ROW(SetFilterPixelDisplay, GetFilterPixelDisplay),
      // ui/data
      HOOK_ROW(SetSwatchToolboxHost, GetSwatchToolboxHost, nullptr),
      HOOK_ROW(SetToolPresetHost, GetToolPresetHost, nullptr),
      // ui/controls, ui/pods, ui/packages
      HOOK_ROW(SetControlMenuHost, GetControlMenuHost, nullptr),
      HOOK_ROW(SetControlMenuShower, GetControlMenuShower, nullptr),
      HOOK_ROW(SetGradientControlHost, GetGradientControlHost, nullptr),
      HOOK_ROW(SetPodHost, GetPodHost, nullptr),
      HOOK_ROW(SetPackageRescanHook, GetPackageRescanHook, nullptr),
      HOOK_ROW(SetSpraySheetReader, GetSpraySheetReader, nullptr),
      // ui/panes
      HOOK_ROW(SetPaneMenuShower, GetPaneMenuShower, nullptr),
      HOOK_ROW(SetPaneClearAreaSource, GetPaneClearAreaSource, nullptr),
      HOOK_ROW(SetLanguageFolderSource, GetLanguageFolderSource, nullptr),
      HOOK_ROW(SetAdjustmentScriptSource, GetAdjustmentScriptSource, nullptr),
      HOOK_ROW(SetCanvasControlsHost, GetCanvasControlsHost, nullptr),
      HOOK_FN_ROW(SetNoteBoxShower, GetNoteBoxShower),
      HOOK_FN_ROW(SetHighlightEditorDeleter, GetHighlightEditorDeleter),
      // The number of sources set; none is the default.
      HookRow{"SetScriptPaneSources",
              [] {
                SetScriptPaneSources({});
                return uint64_t{0};
              },
              [] {
                const ScriptPaneSources& s = GetScriptPaneSources();
                return uint64_t{static_cast<bool>(s.scriptManager)} + static_cast<bool>(s.canvas) +
                       static_cast<bool>(s.highlight) + static_cast<bool>(s.mainRoot);
              }},
      // ui/panels
      HOOK_ROW(SetLayerPropRecorder, GetLayerPropRecorder, nullptr),
      HOOK_ROW(SetLibraryStencilSource, GetLibraryStencilSource, nullptr),
      HOOK_ROW(SetLibraryToolbox, GetLibraryToolbox, nullptr),
      HOOK_ROW(SetSwatchToolboxPins, GetSwatchToolboxPins, nullptr),
      HOOK_ROW(SetPresetToolbox, GetPresetToolbox, nullptr),
      HOOK_REF_ROW(SetShortcutStore, GetShortcutStore, nullptr),
      HOOK_ROW(SetToolboxPanelHost, GetToolboxPanelHost, nullptr),
      HOOK_ROW(SetWorkbenchHost, GetWorkbenchHost, nullptr),
      HOOK_REF_ROW(SetReferenceImagesHook, GetReferenceImagesHook, nullptr),
      // app, engine/cells: the engine's journal names the page files while it lives; the fonts
      // are the system's own, which is the default.
      HOOK_ROW(SetPageFileHost, GetPageFileHost, nullptr),
      HOOK_ROW(SetSystemFontSource, GetSystemFontSource, nullptr),
      // app/cursor: the live cursor manager's hooks
      HOOK_ROW(SetAppCursorHooks, GetAppCursorHooks, nullptr),
      // engine/backbone: the application's host and the UI manager while they live
      HOOK_ROW(SetEngineHost, GetEngineHost, nullptr),
      HOOK_ROW(SetUiHost, GetUiHost, nullptr),
      HOOK_ROW(SetSymmetryUndoRecorder, GetSymmetryUndoRecorder, nullptr),
      HOOK_ROW(SetReferenceContainerWriter, GetReferenceContainerWriter, nullptr),
      EngineMemberRow<CScriptManager>("SetScriptManager",
                                      [](CDWXBackbone& e) { return &e.GetScriptManager(); }),
      EngineMemberRow<CKVUTransferManager>("SetUpdateClient",
                                           [](CDWXBackbone& e) { return &e.GetUpdateClient(); }),
      EngineMemberRow<CStickerManager>("SetStickerManager",
                                       [](CDWXBackbone& e) { return e.GetStickerManager(); }),
      EngineMemberRow<CPSFilterPluginManager>("SetFilterPlugins",
                                              [](CDWXBackbone& e) { return e.GetFilterPlugins(); }),
      // ui/floating (the reference panes' notices and content hooks are above)
      HOOK_REF_ROW(SetReferenceHost, GetReferenceHost, nullptr),
      // Both operations, or 0.
      HookRow{
          "SetStylusSetHooks",
          [] {
            SetStylusSetHooks(nullptr, nullptr);
            return uint64_t{GetStylusSetSave() != nullptr && GetStylusSetLoad() != nullptr};
          },
          [] { return uint64_t{GetStylusSetSave() != nullptr && GetStylusSetLoad() != nullptr}; }},
      HOOK_ROW(SetCanvasMoverHost, GetCanvasMoverHost, nullptr),
      // framework/image, its codecs and PSD files: the program's resources and the PSD code
      HOOK_ROW(SetImageResourceLoader, GetImageResourceLoader, nullptr),
      HOOK_ROW(SetResourceBlockHost, GetResourceBlockHost, nullptr),
      HookRow{"SetPsdImageHooks",
              [] {
                SetPsdImageHooks(nullptr, nullptr);
                return uint64_t{GetPsdReadHook() != nullptr && GetPsdWriteHook() != nullptr};
              },
              [] { return uint64_t{GetPsdReadHook() != nullptr && GetPsdWriteHook() != nullptr}; }},
      HOOK_ROW(SetPsdThumbnailEncoder, GetPsdThumbnailEncoder, nullptr),
      // The registrations: the codecs and the PSD code behind the image files, the widget
      // kinds above the toolkit's own, the tools and the panes of each library.
      HookRow{"InstallImageCodecs",
              [] {
                SetImageCodecProvider(nullptr);
                return HeldValue(GetImageCodecProvider());
              },
              [] { return HeldValue(GetImageCodecProvider()); }},
      HookRow{"InstallPsdImageIO",
              [] {
                SetPsdImageHooks(nullptr, nullptr);
                SetPsdThumbnailEncoder(nullptr);
                return uint64_t{0};
              },
              [] {
                return uint64_t{GetPsdReadHook() != nullptr && GetPsdWriteHook() != nullptr &&
                                GetPsdThumbnailEncoder() != nullptr};
              }},
      HookRow{"RegisterWidgetKind",
              [] {
                UnregisterWidgetKind(kTxEdWidgetTypeTag);
                return uint64_t{FindWidgetKind(kTxEdWidgetTypeTag) != nullptr};
              },
              [] { return uint64_t{FindWidgetKind(kTxEdWidgetTypeTag) != nullptr}; }},
      ToolsRow("RegisterTool", {4900, 4901, 4902, 4904, 4906, 4908, 4910, 4911, 4912, 4913, 4915,
                                4917, 4918, 4919}),
      ToolsRow("RegisterSelectionToolMaker", {4922}),
      ToolsRow("RegisterStickerGunMaker", {4920}),
      // The libraries without a registration row of their own: panels, dialogs, colour, tool,
      // size and script panes.
      PanesRow("RegisterPaneMaker", {113001, 124800, 112181, 128200, 102000, 129750}),
      PanesRow("RegisterSprayPanelMaker", {122000}),
      PanesRow("RegisterStylusPaneMakers", {151150, 151100}),
      PanesRow("RegisterMoverPaneMakers", {128000, 151250, 128400, 150800}),
      PanesRow("RegisterStickerPaneMakers", {128600}),
      PanesRow("RegisterPaperPaneMakers", {150850, 151200}),
      PanesRow("RegisterGradientPaneMakers", {150250, 151000}),
      PanesRow("RegisterPackagePaneMakers", {129000, 129300}),
      PanesRow("RegisterPodPanes", {109100, 109200, 122300}),
  };
  return rows;
}

#undef HOOK_ROW
#undef HOOK_REF_ROW
#undef HOOK_FN_ROW

// The row's name without its namespace: the files name the setter as it is called.
std::string BareName(const char* name) {
  const std::string full(name);
  const size_t colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

// One hook as a Hooks.md file lists it.
struct ListedHook {
  std::string file;    // from the checkout's root
  std::string issue;   // the row's Issue cell
  bool seam = false;   // kept for tests, the platform or another program: "<who> seam: ..."
  bool keeps = false;  // its default is the program's answer
};

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      const size_t b = cell.find_first_not_of(' ');
      const size_t e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? std::string() : cell.substr(b, e - b + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// The setters (and registrations) a first cell names at its top level: "`SetX` (`X`) and `SetY`"
// names both; a name inside brackets ("`Host`'s operations (`SetEditing`, ...)") is an operation,
// not a hook.
std::vector<std::string> SettersOf(const std::string& cell) {
  std::string top;
  int depth = 0;
  for (char c : cell) {
    if (c == '(')
      ++depth;
    else if (c == ')')
      --depth;
    else if (depth == 0)
      top += c;
  }
  static const std::regex setter(R"(`((Set|Register|Install)[A-Z][A-Za-z0-9]*)`)");
  std::vector<std::string> names;
  for (std::sregex_iterator it(top.begin(), top.end(), setter), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

// Every Hooks.md under the root, by its path from the root; build trees and hidden folders are
// not the tree's own.
std::vector<std::string> HookFiles(const std::filesystem::path& root) {
  std::vector<std::string> files;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.starts_with(".") || name.starts_with("build"))) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && name == "Hooks.md")
      files.push_back(fs::relative(it->path(), root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The hooks of the tables whose first heading is Hook, Slot or Interface (a table of
// "Operation"s lists a class's virtual operations, not hooks); each row must have an Issue
// cell that names the installing issue or a seam. Faults are added to `faults`.
// Answers the number of tables with an Issue column.
int ReadHookTables(const std::string& root, const std::string& file,
                   std::multimap<std::string, ListedHook>* hooks,
                   std::vector<std::string>* faults) {
  std::ifstream in(root + "/" + file);
  if (!in.good()) {
    faults->push_back(file + ": cannot be read");
    return 0;
  }
  int tables = 0;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  static const std::regex seam(R"(^[a-z]+ seam: )");
  static const std::regex issue(R"((^|[^0-9A-Fa-fx])[1-9][0-9]{0,3}([^0-9]|$))");
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].starts_with("|") || !lines[i + 1].starts_with("|---")) continue;
    const std::vector<std::string> head = Cells(lines[i]);
    const bool hookTable =
        !head.empty() && (head[0] == "Hook" || head[0] == "Slot" || head[0] == "Interface");
    size_t issueColumn = head.size();
    for (size_t c = 0; c < head.size(); ++c)
      if (head[c] == "Issue") issueColumn = c;
    if (issueColumn < head.size()) ++tables;
    for (i += 2; i < lines.size() && lines[i].starts_with("|"); ++i) {
      if (!hookTable) continue;
      const std::vector<std::string> cells = Cells(lines[i]);
      const std::string where = file + ":" + std::to_string(i + 1);
      if (issueColumn >= cells.size()) {
        faults->push_back(where + ": no Issue cell names the installer");
        continue;
      }
      ListedHook hook;
      hook.file = file;
      hook.issue = cells[issueColumn];
      hook.seam = std::regex_search(hook.issue, seam);
      hook.keeps = hook.issue.find("the default is the program's answer") != std::string::npos;
      if (!hook.seam && !std::regex_search(hook.issue, issue))
        faults->push_back(where + ": the Issue cell names no issue: " + hook.issue);
      for (const std::string& name : SettersOf(cells.empty() ? std::string() : cells[0]))
        hooks->emplace(name, hook);
    }
  }
  return tables;
}

struct Listing {
  std::vector<std::string> files;
  std::multimap<std::string, ListedHook> hooks;
  std::vector<std::string> faults;
};

const Listing& TheListing() {
  static const Listing listing = [] {
    Listing l;
    l.files = HookFiles(testpaths::kSourceRoot);
    for (const std::string& file : l.files)
      if (ReadHookTables(testpaths::kSourceRoot, file, &l.hooks, &l.faults) == 0)
        l.faults.push_back(file + " has no table with an Issue column: its form changed");
    return l;
  }();
  return listing;
}

class HookDefaultsStartUp : public appworld::HeadlessAppWorld {
 protected:
  // What each hook holds before anything is installed, learnt by putting its default back
  // before the application object is built: its constructor installs hooks of its own.
  static void SetUpTestSuite() {
    for (const HookRow& r : Rows()) Defaults()[BareName(r.name)] = r.reset();
  }
  static std::map<std::string, uint64_t>& Defaults() {
    static std::map<std::string, uint64_t> defaults;
    return defaults;
  }

  void SetUp() override {
    // main()'s order: the hooks, the cursor manager's slots over them, then the instance and
    // the start-up (the entry's own backend is the test's headless one).
    plat::SetActiveBackend(&backend_);
    InstallHooks();
    InstallCursorManager();
    ASSERT_EQ(app_.InitInstance(), kStatusOk);
    ASSERT_EQ(app_.StartUp(gCArray<gCString>()), kStatusOk);
    ui_ = app_.GetUiManager();
    engine_ = app_.GetEngine();
    ASSERT_NE(ui_, nullptr);
    ASSERT_NE(engine_, nullptr);
  }
};

TEST(HookFilesTest, EveryHooksFileIsFoundAndEveryHookRowNamesItsInstaller) {
  const Listing& l = TheListing();
  // The walk finds the files of the lowest and the highest folders alike.
  for (const char* file : {"platform/Hooks.md", "framework/core/Hooks.md", "ui/panels/Hooks.md",
                           "app/Hooks.md", "app/cursor/Hooks.md"})
    EXPECT_NE(std::find(l.files.begin(), l.files.end(), file), l.files.end()) << file;
  for (const std::string& fault : l.faults) ADD_FAILURE() << fault;
  EXPECT_GT(l.hooks.size(), 100u) << "the tables' form changed";
}

TEST(HookFilesTest, ATableRowIsReadForItsSettersItsIssueAndItsSeam) {
  // The reader over a small file of the test's own: one row of each kind, one fault.
  const std::string root = testing::TempDir();
  const std::string file = "HookTableCase.md";
  {
    std::ofstream out(root + "/" + file);
    out << "| Hook | Installed by | Issue |\n|---|---|---|\n"
        << "| `SetA` (`A`) and `SetB` | app | 12, 40 |\n"
        << "| `Host`'s operations (`SetC`) | app | 41 |\n"
        << "| `SetD` | tests | test seam: installed by tests only |\n"
        << "| `SetE` | app | 7 (the default is the program's answer) |\n"
        << "| `SetF` | nobody | none |\n"
        << "| `SetG` | 0xFF001001 only | x |\n"
        << "\n| Operation | Overridden by | Issue |\n|---|---|---|\n"
        << "| `SetH` | the manager | 141 |\n";
  }
  std::multimap<std::string, ListedHook> hooks;
  std::vector<std::string> faults;
  EXPECT_EQ(ReadHookTables(root, file, &hooks, &faults), 2);
  std::set<std::string> names;
  for (const auto& [name, hook] : hooks) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"SetA", "SetB", "SetD", "SetE", "SetF", "SetG"}));
  EXPECT_FALSE(hooks.find("SetA")->second.seam);
  EXPECT_TRUE(hooks.find("SetD")->second.seam);
  EXPECT_TRUE(hooks.find("SetE")->second.keeps);
  EXPECT_FALSE(hooks.find("SetA")->second.keeps);
  ASSERT_EQ(faults.size(), 2u);  // "none" and "x" name no issue
  EXPECT_NE(faults[0].find(":7:"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find(":8:"), std::string::npos) << faults[1];
  std::filesystem::remove(root + "/" + file);
}

TEST_F(HookDefaultsStartUp, EveryListedHookHasARowAndEveryRowIsListed) {
  const Listing& l = TheListing();
  std::set<std::string> rows;
  for (const HookRow& r : Rows()) rows.insert(BareName(r.name));
  std::set<std::string> checked;
  for (const auto& [name, hook] : l.hooks) {
    if (hook.seam) {
      // Kept for tests, the platform or another program: the file says whose, and why.
      std::cout << "[ skipped  ] " << name << " (" << hook.file << "): " << hook.issue << "\n";
      EXPECT_FALSE(rows.count(name)) << name << " is a seam in " << hook.file << " but has a row";
      continue;
    }
    checked.insert(name);
    EXPECT_TRUE(rows.count(name)) << name << " (" << hook.file
                                  << ") is listed but has no row: is it installed?";
  }
  for (const std::string& name : rows)
    EXPECT_TRUE(checked.count(name)) << name << " has a row but no hooks file lists it";
}

TEST_F(HookDefaultsStartUp, NoHookHoldsItsDefaultOnceTheProgramHasStarted) {
  const Listing& l = TheListing();
  for (const HookRow& r : Rows()) {
    const std::string name = BareName(r.name);
    SCOPED_TRACE(name);
    const auto [first, last] = l.hooks.equal_range(name);
    if (first == last) continue;  // the listing test reports it
    bool keeps = false;
    for (auto it = first; it != last; ++it) keeps = keeps || it->second.keeps;
    const uint64_t held = r.held();
    if (keeps)
      EXPECT_EQ(held, Defaults()[name]) << "the files say the default is the program's answer";
    else
      EXPECT_NE(held, Defaults()[name])
          << "still the default (installer: issue " << first->second.issue << ")";
  }
}

}  // namespace hookdefaults
