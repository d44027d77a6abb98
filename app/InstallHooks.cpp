#include "app/InstallHooks.h"

#include "app/AppCommands.h"
#include "app/AppGradientControlHost.h"
#include "app/AppLayerCommands.h"
#include "app/AppMenuHosts.h"
#include "app/AppPodHost.h"
#include "app/AppScriptHost.h"
#include "app/AppShortcutStore.h"
#include "app/AppStickerUiHost.h"
#include "app/AppWorkbench.h"
#include "app/CDWXApp.h"
#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "app/ReferenceCommands.h"
#include "app/ShortcutMakers.h"
#include "app/StencilCommands.h"
#include "app/ToolboxPanelWiring.h"
#include "app/ToolboxWiring.h"
#include "app/UiDataMakers.h"
#include "app/UiManagerEditCommands.h"
#include "app/UserCommandCases.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilToolHooks.h"
#include "content/stencils/StencilUiHost.h"
#include "content/stencils/StencilUndoPeer.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "content/stickers/stickers/StickerGun.h"
#include "content/stickers/stickers/StickerLayerContent.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "content/stickers/textlayer/TextLayerHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/StencilBlockWriter.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/cells/PageFileHost.h"
#include "engine/layers/commands/LayerClipboard.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerTransformHost.h"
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
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/psd/PsdIO.h"
#include "framework/shell/AppMessageBox.h"
#include "framework/shell/AppMonitorHost.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/CAppWin.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/ClipboardImage.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CLight.h"
#include "net/CResolver.h"
#include "platform/Audio.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "plugins/FilterPluginHost.h"
#include "plugins/host/FilterColours.h"
#include "ui/data/StencilUiData.h"
#include "ui/floating/gradients/GradientPaneMakers.h"
#include "ui/floating/mover/CanvasMoverHost.h"
#include "ui/floating/mover/MoverPaneMakers.h"
#include "ui/floating/paper/PaperPaneMakers.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/CSubCanvasReference.h"
#include "ui/floating/references/ReferencePaneRows.h"
#include "ui/floating/references/ReferenceToolHooks.h"
#include "ui/floating/spray/SprayPanelMaker.h"
#include "ui/floating/stickers/StickerPaneMakers.h"
#include "ui/floating/stylus/StylusPaneMakers.h"
#include "ui/floating/stylus/StylusSetHooks.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/PackagePaneMakers.h"
#include "ui/packages/PackageSpraySheet.h"
#include "ui/panels/LayerPropRecorder.h"
#include "ui/panels/LibraryStencilPane.h"
#include "ui/panels/PanelPaneMakers.h"
#include "ui/panes/AdjustmentUndoPeers.h"
#include "ui/panes/ColourPickerPanes.h"
#include "ui/panes/DialogPaneMakers.h"
#include "ui/panes/LanguageFolders.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/panes/PaneRoom.h"
#include "ui/panes/SizeDialogPanes.h"
#include "ui/panes/ToolPaneMakers.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneMakers.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodHost.h"

namespace {
// The canvas mover's drags switch the engine's symmetry painting back on when they end.
class AppCanvasMoverHost final : public CanvasMoverHost {
 public:
  CPaintSymmetryManager* GetSymmetry() override {
    auto* app = dynamic_cast<CDWXApp*>(GetApp());
    CDWXBackbone* engine = app != nullptr ? app->GetEngine() : nullptr;
    return engine != nullptr ? dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry())
                             : nullptr;
  }
};
}  // namespace

void InstallHooks() {
  // platform: the active backend's clipboard, dialogs and sound devices.
  plat::SetActiveClipboard(nullptr);
  plat::SetActiveDialogs(nullptr);
  plat::SetAudioDeviceFactory(nullptr);

  // framework/core: the platform's monitors, the main window standing for window 0.
  SetMonitorHost(&TheAppMonitorHost());
  // Message boxes on the screen: GTK's message dialog, or the headless dialogs' script.
  SetMessageBoxHost(&TheAppMessageBoxHost());
  // The application object makes its UI manager the UI command target, and the engine the
  // engine command target, when it starts them.
  SetUICommandTarget(nullptr);
  SetEngineCommandTarget(nullptr);

  // framework/image, codecs and psd: the codec registry, PSD reading and writing, and the
  // application's resource files behind image and block loads.
  InstallImageCodecs();
  InstallPsdImageIO();
  InstallAppResourceHosts();

  // framework/shell.
  SetTabletManagerFactory(NewTabletManager);
  SetClipboardImageCodecs(DefaultClipboardImageCodecs());
  // The program has no window icons of its own yet: the system's icon.
  SetWindowIconLoader(nullptr);
  // Host-lookup answers go to the networking layer's resolver.
  SetResolverMessageHandler(&HandleResolverMessage);

  // framework/widgets: windows get the toolkit's backdrops, and the window layer asks it which
  // backdrop holds a widget and whether a key was taken.
  InstallWidgetBackdrops();
  // The lights of the shiny widgets, made before any widget exists. Without memory for them
  // the widgets are lit by the ambient term alone, which still draws.
  (void)CreateDefaultLights();

  // framework/fonts: the system's fontconfig configuration, loaded on first use.
  SetSystemFontSource(nullptr);

  // framework/textwidgets: panes get their single-line edits from the widget factory. Only a
  // full kind table refuses it, and such edits then fail to build as unknown kinds do.
  (void)RegisterTxEdWidgetKind();

  // engine/cells: page files in the private per-run folder until the undo journal names them.
  SetPageFileHost(nullptr);

  // engine/layers: without an engine the layers see no canvas, no tools and the default colours
  // until the backbone installs its own.
  SetLayerEngineHost(DefaultLayerEngineHost());
  // Layer operations record nothing until the undo journal installs itself, and text and
  // sticker layers cannot be made until their code installs its maker.
  SetUndoJournal(DefaultUndoJournal());
  SetLayerContentHost(DefaultLayerContentHost());
  // Sticker layers are made and replayed by the sticker code: its content host and undo peer
  // stand over the defaults and pass on what is not theirs.
  InstallStickerHooks();
  // The sticker manager's library, menus, dialogs and splash text go through the interface.
  SetStickerUiHost(&TheAppStickerUiHost());
  // Placed and deleted stickers are recorded once the script manager installs its recorders.
  SetStickerScriptRecorder(nullptr);
  // The canvas draws no tracing image, overlay, guides or view overlays and tells no reference
  // view until the engine, the interface and the selection code install theirs.
  SetCanvasTracingHost(DefaultCanvasTracingHost());
  SetCanvasTransformOverlayHost(DefaultCanvasTransformOverlayHost());
  SetCanvasSymmetryGuidesHost(DefaultCanvasSymmetryGuidesHost());
  SetCanvasReferenceNotices(DefaultCanvasReferenceNotices());
  // The selection code draws the selection over the view; the text layer code lays its frame
  // over it below.
  SetCanvasViewOverlayHost(TheSelectionViewOverlays());
  // The selection's outline is the main window's backdrop's, made with its window images.
  SetSelectionOutlineOwner(&CDWXBackdrop::OutlineForView);
  // No tile renderer until the engine makes one: the canvas view shows its display image as is.
  SetCanvasRenderer(nullptr);
  // The pen reaches the stroke's tool alone (no symmetry, playback or animations) and a pick
  // takes no colour, until symmetry, scripts and the canvas colour sampling install theirs.
  SetCanvasPenHost(DefaultCanvasPenHost());
  SetCanvasColourSampler(DefaultCanvasColourSampler());
  // Presses and drags on the canvas reach the selection tool's own drag and hover; they find no
  // text or sticker layer, menu or recorder, and the view tools work on the view alone, until
  // content/, the interface, scripts and the layer commands install theirs.
  SetCanvasContentHost(TheSelectionToolContent());
  // The canvas's context menu and commands go to the menu manager and the UI manager.
  SetCanvasInterfaceHost(&TheAppCanvasInterfaceHost());
  // The layer commands take the view tools' layer work; the view stays their target until the
  // interface chooses another.
  SetCanvasLayerTransformHost(&TheLayerTransformHost());
  // No transform overlay, script recorder or interface commands until the engine, the script
  // manager and the UI manager install theirs. The private layer format goes on the clipboard
  // beside the images; a failed registration (0) keeps it off.
  SetLayerTransformOverlay(DefaultLayerTransformOverlay());
  SetLayerScriptRecorder(DefaultLayerScriptRecorder());
  SetLayerInterfaceCommands(DefaultLayerInterfaceCommands());
  // The layer code's interface commands, pop-up and shared resources reach the UI manager
  // while it is the UI host; before and after, they answer as the default does.
  SetLayerInterfaceCommands(&TheAppLayerInterfaceCommands());
  SetLayerClipboardFormat(plat::RegisterClipboardFormat(kLayerClipboardFormatName));
  // The selection code carries out the selection commands; no zoom step is recorded until the
  // script manager installs its recorder.
  SetCanvasSelectionHost(TheSelectionCommands());
  SetCanvasScriptRecorder(DefaultCanvasScriptRecorder());
  // Text layers are made, clicked, animated and drawn over the view by the text layer code,
  // over the hosts installed above.
  InstallTextLayerHooks();

  // engine/tools: without an engine or a script manager the tools answer for themselves (one
  // copy, nothing recorded) until those install their own; no stencil snaps a sample and no
  // brush cursor is drawn until content/ and ui/ install theirs.
  SetToolEngineHost(DefaultToolEngineHost());
  SetToolScriptSink(DefaultToolScriptSink());
  SetToolContentHooks(TheSelectionToolHooks());
  // Rulers and stencil edges are answered by the stencil manager once it is made; the rest goes
  // on to the selection's hooks.
  TheStencilToolHooks()->SetNext(TheSelectionToolHooks());
  SetToolContentHooks(TheStencilToolHooks());
  // Reference panes answer the sampler's and the clone brush's questions about them.
  TheReferenceToolHooks()->SetNext(TheStencilToolHooks());
  SetToolContentHooks(TheReferenceToolHooks());
  // The painting file writes each stencil's block through content/stencils.
  SetStencilBlockWriter(&WriteStencilBlock);
  // The fill tool's texture menu, file dialog and commands reach the interface; no brush outline
  // is drawn until the cursor manager lands.
  SetToolUiHooks(&TheAppToolUiHooks());
  // The blend-mode names come from the application's own resources.
  SetBlendModeTexts(nullptr);
  // The painting brushes the engine makes its tools from.
  RegisterBrushTools();
  // The selection tool (4922) from content/.
  RegisterSelectionToolMaker();
  // The sticker spray (4920) from content/.
  RegisterStickerGunMaker();
  // The selection tool records nothing until script recording installs its recorder, and keeps
  // the outline of a shape being made itself until the cursor manager takes it.
  SetContentScriptRecorder(nullptr);
  SetSelectionOutlineHost(nullptr);

  // engine/backbone: the engine asks the application through the default host until the
  // application object starts the engine with its own (CDWXApp::StartUp), which also
  // installs the engine's tool, layer and journal hosts, renderer and colour sampler.
  SetEngineHost(nullptr);
  // engine/backbone/uihost: no interface until the application object makes its UI manager
  // (CDWXApp::StartUp), which installs itself; UI objects made before it stay unregistered.
  SetUiHost(nullptr);

  // plugins: the registry's folders come from the file location for filters, the user's extra
  // folders from the settings file, and its scan shows on the splash screen; the skip list and
  // texts come from the program's own resources.
  SetFilterPluginHost(&TheAppFilterPluginHost());

  // ui/data: the UI manager makes its data managers from these rows of its creation table.
  RegisterUiDataMakers();
  RegisterLibraryMakers();
  RegisterPresetMakers();
  // app: the file, layer, edit, selection and filter commands' cases.
  RegisterEditCommandCases();
  // script/recording: command names and played-back "CID_" commands from the UI manager.
  SetScriptInterfaceHost(&TheAppScriptInterfaceHost());
  RegisterStencilCommands();
  // The reference manager, its commands and the painting file's reference containers.
  RegisterReferenceCommands();
  // ui/floating: "Add Scrap", "Add View" and the painting file's scrap and view containers
  // make scrap and canvas view panes.
  CKV3ReferenceManager::SetKindMaker(&MakeReferenceKind);
  // The reference images panel reads its rows from the reference panes alive now.
  InstallReferencePaneRows();
  // ui/controls: a control that goes is forgotten as the owner of the menu that is up.
  SetControlMenuHost(&TheAppControlMenuHost());
  // ui/controls and ui/panes: their popup and title-bar menus through the menu manager.
  SetControlMenuShower(&TheAppControlMenuShower());
  SetPaneMenuShower(&ShowPaneTitleMenu);
  // ui/panes: the dialogs' and prompts' makers for the pane factory, and the current language's
  // folder for the files they read (the licence text, the provider's strings). A registry that
  // cannot grow leaves those panes unmade, which the UI manager reports when it asks for them.
  (void)RegisterDialogPaneMakers();
  SetLanguageFolderSource([](LanguageFolders* out) -> gCStatus {
    out->hasLanguage = GetLanguageFolder(&out->language) == 0;
    return out->languages.SetRelative(gCString(u"Resources:Languages:"), 0);
  });
  // ui/pods: the pod manager's row of the creation table and the menu bar's pane maker; the
  // stencils, stickers and presets pods held down show their libraries' menus, the refs pod
  // counts the reference panes, the workbench answers its state and the menu bar's typed zoom
  // goes into a recording (AppPodHost).
  RegisterPodMakers();
  SetPodHost(&TheAppPodHost());
  // ui/panes: a pane the program places opens clear of the pods the pod manager shows.
  SetPaneClearAreaSource([](std::vector<PaneClearArea>& areas) {
    auto* app = dynamic_cast<CDWXApp*>(GetApp());
    CKV3UIManager* ui = app != nullptr ? app->GetUiManager() : nullptr;
    auto* pods = ui != nullptr ? dynamic_cast<CKV3PodManager*>(ui->GetManager(UiManagerSlot::kPod))
                               : nullptr;
    if (pods != nullptr) pods->GetClearAreas(areas);
  });
  // ui/panes: the colour panes for the pane factory.
  (void)RegisterColourPickerPanes();
  // ui/panes: the preset, category, grid, font and shadow panes for the pane factory.
  (void)RegisterToolPaneMakers();
  // ui/controls: the gradient setting reaches the gradient manager's library and colours.
  SetGradientControlHost(&TheAppGradientControlHost());
  // ui/panes: the layer adjustments' part of the journal's peers, so that a redone adjustment
  // is applied again; the engine lays its symmetry part over it when it starts.
  InstallAdjustmentUndoPeers();
  // app: the shortcut manager's row; it installs the application's key hook.
  RegisterShortcutMakers();
  // ui/panes: the painting size, new painting and drop dialogs for the pane factory. The canvas
  // controls pane the new painting dialog opens comes with the floating panes.
  (void)RegisterSizeDialogPanes();
  // ui/floating: the sticker spray's variant panel for the pane factory.
  (void)RegisterSprayPanelMaker();
  // ui/floating: the stylus control and stylus property panes for the pane factory.
  (void)RegisterStylusPaneMakers();
  // ui/floating: the stylus pane's menu saves and loads the stylus set through the UI manager.
  SetStylusSetHooks(
      []() -> gCStatus {
        auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
        return manager != nullptr ? manager->SaveStylusSettings() : gCStatus{kStatusOk};
      },
      []() -> gCStatus {
        auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
        return manager != nullptr ? manager->LoadStylusSettings() : gCStatus{kStatusOk};
      });
  // app: the tool, canvas, colour, swatch, tracing, panel, pod, window, content, stencil,
  // preset, script, symmetry and grid commands' cases, filled last so they are the ones that
  // stand, and the libraries' category adders.
  RegisterInterfaceCommandCases();
  // app: the application object's own commands (closing, the automatic language).
  RegisterApplicationCommands();
  // ui/packages: the installer's and the installed packages' makers for the pane factory, and
  // the libraries rescanned after an installation.
  (void)RegisterPackagePaneMakers();
  // ui/panels: the layer and tracing panels join the pane factory, and the layer panel's dial
  // drags reach the script being recorded through the UI manager.
  (void)RegisterPanelPaneMakers();
  SetLayerPropRecorder([](uint32_t command, int32_t layer, float value) {
    auto* app = dynamic_cast<CDWXApp*>(GetApp());
    if (CKV3UIManager* ui = app != nullptr ? app->GetUiManager() : nullptr)
      ui->RecordCommandLayerProp(command, static_cast<uint32_t>(layer), value);
  });
  SetPackageRescanHook(&RescanPackageLibraries);
  // A spray preset added to the package creator brings the sheet its own settings name.
  SetSpraySheetReader(&ReadSpraySettingsSheetId);
  // content/stencils: the journal's stencil records go to the stencil manager, once it is made;
  // the calls about stickers, symmetry and adjustments pass on to the peers installed above.
  (void)InstallStencilUndoPeer();
  // content/stencils: the stencil library, menus and add-to-library dialog over ui/data.
  SetStencilUiHost(&TheUiStencilHost());
  // ui/panels: the stencil library pane finds the UI manager's stencil manager.
  SetLibraryStencilSource([]() -> CKV3FrisketManager* {
    auto* app = dynamic_cast<CDWXApp*>(GetApp());
    CKV3UIManager* ui = app != nullptr ? app->GetUiManager() : nullptr;
    return ui != nullptr
               ? dynamic_cast<CKV3FrisketManager*>(ui->GetManager(UiManagerSlot::kStencil))
               : nullptr;
  });
  // ui/floating: the canvas mover for the pane factory, and the symmetry its drags put back.
  (void)RegisterMoverPaneMakers();
  static AppCanvasMoverHost moverHost;
  SetCanvasMoverHost(&moverHost);
  // ui/floating: the sticker creator for the pane factory.
  (void)RegisterStickerPaneMakers();
  // ui/floating: the canvas and layer paper panes for the pane factory, and the new painting
  // dialog's canvas controls (CanvasControlsHost).
  (void)RegisterPaperPaneMakers();
  // ui/floating: the gradient editor and the Photoshop gradient import pane for the pane factory.
  (void)RegisterGradientPaneMakers();
  // ui/panels: the keyboard shortcuts panel reads and stores the shortcut manager's bindings.
  InstallShortcutStore();
  // toolbox: its maker, its host, the panels' toolbox hooks and the toolbox commands.
  RegisterToolboxParts();
  // ui/panes/script: a plain note the editor finished is shown, and a closed highlight editor
  // deleted, by the UI manager.
  SetNoteBoxShower([](const CKV3BubbleAnnotationData& data) -> gCStatus {
    auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
    return ui != nullptr ? ui->ShowBubbleAnnotation(&data) : kStatusCreateFailed;
  });
  SetHighlightEditorDeleter([](CKV3SpotlightAnnotationEditor*) {
    if (auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost())) ui->DeleteHighlightEditor();
  });
  // ui/panels/toolbox: the reference panes run their own entries of the panel's menus.
  RegisterToolboxPanelParts();
  // ui/panes/script: the recorder, the record strip and the saver for the pane factory.
  (void)RegisterScriptPanes();
  // ui/panels/workbench: the reference kinds the workbench's items show as badges.
  InstallWorkbenchHost();
  // plugins: a filter's own preview picture goes to the window of ours it names.
  SetFilterPixelDisplay(&PresentFilterPixels);
}
