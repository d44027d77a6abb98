// The start-up wiring: every hook the libraries declare answers the host the program installs,
// whatever a test or an earlier run left there.
#include <gtest/gtest.h>

#include "app/AppLayerCommands.h"
#include "app/AppMenuHosts.h"
#include "app/AppScriptHost.h"
#include "app/InstallHooks.h"
#include "content/stencils/StencilToolHooks.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/textlayer/CTextLayer.h"
#include "content/stickers/textlayer/TextLayerHooks.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/document/TextLayerFileHost.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/cells/PageFileHost.h"
#include "engine/layers/commands/LayerClipboard.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerTransformHost.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolScriptSink.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/MonitorQueries.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMessageBox.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/PsdImageHook.h"
#include "framework/image/psd/PsdIO.h"
#include "framework/shell/AppMessageBox.h"
#include "framework/shell/AppMonitorHost.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/CApp.h"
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
#include "net/CResolver.h"
#include "platform/Audio.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/MemoryClipboard.h"
#include "plugins/FilterPluginHost.h"
#include "plugins/host/FilterColours.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/floating/references/ReferenceToolHooks.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/panes/PaneRoom.h"

namespace {

// Foreign answers planted before start-up: a hook the wiring forgets keeps one.
std::unique_ptr<plat::AudioDevice> PlantedAudio() { return plat::CreateSilentAudioDevice(); }
// The planted functions do no work and return a fixed answer. The checks after InstallHooks
// compare their addresses with what the getters hold, so each one needs to differ from the
// program's own function for the same hook.
gCStatus PlantedPsdRead(gCStream*, CImageBase*) { return kStatusOk; }
gCStatus PlantedPsdWrite(gCStream*, CImageBase*, uint32_t, uint32_t) { return kStatusOk; }
gCStatus PlantedThumbnail(gCStream*, CImageBase*) { return kStatusOk; }
// Returning null is enough here: the check looks at which factory function is installed, not at
// the manager it would make.
CTabletManager* PlantedTablet() { return nullptr; }
bool PlantedIcon(int32_t, gCArray<uint32_t>&, int32_t&, int32_t&) { return false; }
CBackdropSurface* PlantedBackdrop() { return nullptr; }
CBackdropSurface* PlantedBackdropOf(gCCmdTarget*) { return nullptr; }
// Answers true for any backdrop, null included, as it never looks at its argument. The check only
// asks that the getter no longer holds this address.
bool PlantedKeyTaken(CBackdropSurface*) { return true; }
gCStatus PlantedResolver(const plat::Message&) { return kStatusOk; }
gCStatus PlantedLoad(gCStream*, CImage*) { return kStatusOk; }
// Stands in the widget factory as the maker for the text edit's own tag, so that the later lookup
// of that tag can tell whether the real kind took its place.
CWidget* PlantedWidget(const gCString&, gCStream*, ResourceIndex*) { return nullptr; }

// Reports success without writing a name to the gCFRef. The hook is expected to be null after the
// wiring, so this object tests that an old host is taken away, not that another replaces it.
class PlantedPageFiles final : public PageFileHost {
 public:
  gCStatus NewPageFileName(gCFRef*) override { return kStatusOk; }
};

// A host with fixed answers, needed because the hook's expected value is DefaultToolEngineHost()
// itself. Had the test planted nothing, the default could be there simply because nobody had
// touched the hook.
class PlantedToolHost final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue*) override {}
  float GetMetallicValue() override { return 1.0f; }
  int32_t SymmetryCopyCount() override { return 4; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return kSymmetryRadial; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 2.0f; }
};

// The same idea for the layers: the wiring has to put DefaultLayerEngineHost() back over this
// object. The overrides are there because the interface must be complete before one can be made,
// and the test calls none of them directly.
class PlantedLayerEngine final : public LayerEngineHost {
 public:
  void GetColour(uint32_t, CColourValue*) override {}
  float GetMetallicValue() override { return 1.0f; }
  float GetResolution() override { return 1.0f; }
  float GetApplicationSetting() override { return 1.0f; }
  FPoint GetSymmetryCentre() override { return {}; }
  void GetToolList(CanvasTool* const**, int32_t*) override {}
  bool GetCanvasSize(IPoint*) override { return true; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
};

class PlantedScriptSink final : public ToolScriptSink {
 public:
  uint32_t IsRecording() override { return 1; }
  bool PlaybackScale(float*) override { return false; }
  gCStatus RecordToolSettingEffect(CToolBase*, uint32_t, uint32_t, float) override {
    return kStatusOk;
  }
};

// Left in place, this object would be the getter's answer instead of the head of the reference,
// stencil and selection chain that the test walks further down.
class PlantedContentHooks final : public ToolContentHooks {
 public:
  void SnapToRuler(CCanvas*, PenState*, uint32_t) override {}
  gCStatus SnapToStencilEdge(CCanvas*, const PenState&, uint32_t, gCArray<FPoint>*) override {
    return kStatusOk;
  }
  gCStatus EraseStickersAt(CLayerBase*, const FPoint&, float, float, IRect*) override {
    return kStatusOk;
  }
};

class PlantedUiHooks final : public ToolUiHooks {
 public:
  void UpdateCursor(CToolBase*, const PenState&, uint32_t) override {}
};

// Adds nothing to the do-nothing journal, so its behaviour cannot tell it from its base class. The
// comparison with DefaultUndoJournal() therefore rests on the object's address alone.
class PlantedJournal : public CNoUndoJournal {};

// Makes no layer for any kind. If it were still asked after the wiring, the two dynamic_casts on
// CreateContentLayer's result would get null and the test would fail there as well as at the
// address check.
class PlantedLayerContent : public LayerContentHost {
 public:
  CLayer* CreateContentLayer(int32_t) override { return nullptr; }
  void InvalidateEditedLines(CLayerBase*, uint32_t) override {}
  void EndTextEditing(CLayerBase*) override {}
  gCStatus RecordPlacedStickers(CLayerBase*, int32_t) override { return kStatusOk; }
};

class PlantedTracing final : public CanvasTracingHost {
 public:
  int64_t OfferMessage(uint32_t, uint64_t, uint64_t, int32_t) override { return 1; }
  gCStatus PickColour(const FPoint&) override { return kStatusOk; }
  bool HasTracingImage() override { return true; }
  void DrawOverlay(const IRect&, const CImNav&) override {}
  void DrawOverlayTransformed(const IRect&, const CImNav&) override {}
};

class PlantedTransformOverlay final : public CanvasTransformOverlayHost {
 public:
  CWidget* GetOverlayWidget() override { return nullptr; }
  CCanvasHighlightOverlayManager* GetHighlight() override { return nullptr; }
  void ReapplyTransform() override {}
  void EndTransform() override {}
};

class PlantedGuides final : public CanvasSymmetryGuidesHost {
 public:
  bool AreGuidesShown() override { return true; }
  void ShowGuides(bool) override {}
  void InvalidateGuides(const IRect&) override {}
};

class PlantedReferences final : public CanvasReferenceNotices {
 public:
  gCStatus NotifyCanvasDirty(CCanvas*, const IRect&, uint32_t) override { return kStatusOk; }
  gCStatus NotifyCanvasChanged(CCanvas*) override { return kStatusOk; }
};

class PlantedViewOverlays final : public CanvasViewOverlayHost {
 public:
  void DrawTextLayerFrame(CLayerBase*, CCanvas*, const IRect&, CImage*) override {}
  void DrawSelectionOutline(CCanvas*, CBackdrop*, const IRect&, CImage*) override {}
  void DrawSelectionPolyline(const IRect&, CImage*) override {}
  void DrawCursor(const IRect&, CImage*) override {}
};

// After the wiring the pen hook has to answer TheTextLayerPenHost(), not the layers' default, so
// this one checks that a host from the content code gets in over a foreign one.
class PlantedPenHost final : public CanvasPenHost {
 public:
  bool SymmetryOn() override { return true; }
  void RoutePenDown(CCanvas*, StrokeTarget*, PenState*) override {}
  void RoutePenMove(CCanvas*, StrokeTarget*, PenState*) override {}
  gCStatus RoutePenUp(CanvasTool*, CCanvas*, StrokeTarget*, PenState*) override {
    return kStatusOk;
  }
  void RouteHover(CCanvas*, PenState*) override {}
  void RebuildClones(uint32_t) override {}
  void ShowStraightLine(const FPoint&, const FPoint&, uint32_t) override {}
  gCStatus AnimateTextCaret(CLayerBase*) override { return kStatusOk; }
  void UpdateSelectionOutline() override {}
  uint32_t GetScriptState() override { return 3; }
  void TakePenPress(const FPoint&, const PenState&, uint32_t) override {}
  void TakePenSample(const PenState&, uint32_t, uint32_t) override {}
};

// Its commands do nothing. The wiring has to replace it with TheSelectionCommands(), unlike the
// script recorder planted beside it, whose place goes back to the default.
class PlantedSelection final : public CanvasSelectionHost {
 public:
  void SelectAll(CCanvas*) override {}
  void Deselect(CCanvas*) override {}
  void InvertSelection(CCanvas*) override {}
  void SelectFromLayer(CCanvas*, CLayerBase*) override {}
  void DrawOutline(CCanvas*) override {}
};

class PlantedRecorder final : public CanvasScriptRecorder {
 public:
  bool IsRecording() override { return true; }
  void RecordCanvasXForm(CCanvas*) override {}
};

class PlantedSampler final : public CanvasColourSampler {
 public:
  void Sample(CCanvas*, const FPoint&, uint32_t, uint32_t, PaintCell*) override {}
  bool LightingOn() override { return true; }
};

// Works in three steps: plant a foreign answer or an empty value in the hooks, call InstallHooks
// once, then compare what the getters hold. The planted hosts are locals while the hooks outlive
// the test, so a hook that kept one would point at a dead object once the test returns. A new hook
// needs both a plant above the call and a check below it; without the plant, a value that was
// already right would hide a missing installer.
TEST(InstallHooks, EveryHostGetterAnswersTheInstalledHost) {
  // Declared first, so it is destroyed last, after the application object and the hosts made below
  // it.
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  // Built before anything is planted, because its constructor installs hosts of its own, such as
  // the progress host and the sound device. Those are checked at the end without being planted
  // over.
  CApp app;

  plat::MemoryClipboard clipboard;
  plat::HeadlessDialogs dialogs;
  // Two bare targets stand for the interface and the engine. Both hooks must be null after the
  // wiring, as neither a UI manager nor an engine exists until the application starts up.
  gCCmdTarget ui, engine;
  // Of the same class as the program's own resource host, so a type check cannot tell them apart.
  // That is why the test later compares addresses as well.
  AppResourceHosts resources;
  PlantedPageFiles pageFiles;
  gCPlatformMonitorHost monitors;
  SetMonitorHost(&monitors);
  gCHeadlessMessageBoxes boxes;
  SetMessageBoxHost(&boxes);
  plat::SetActiveClipboard(&clipboard);
  plat::SetActiveDialogs(&dialogs);
  plat::SetAudioDeviceFactory(PlantedAudio);
  SetUICommandTarget(&ui);
  SetEngineCommandTarget(&engine);
  // A real provider but not the one expected: the program answers with ImageCodecRegistry::Get(),
  // so finding the built-in codecs afterwards would mean the hook was passed over.
  SetImageCodecProvider(&BuiltInImageCodecs());
  SetPsdImageHooks(PlantedPsdRead, PlantedPsdWrite);
  SetPsdThumbnailEncoder(PlantedThumbnail);
  SetImageResourceLoader(&resources);
  SetResourceBlockHost(&resources);
  SetTabletManagerFactory(PlantedTablet);
  // Only load is planted; savePng and saveTiff keep what a new ClipboardImageCodecs holds. The
  // later checks compare the three members one by one with the default set, so a wiring that
  // restored load alone would still be noticed if the others differ.
  ClipboardImageCodecs codecs;
  codecs.load = PlantedLoad;
  SetClipboardImageCodecs(codecs);
  SetWindowIconLoader(PlantedIcon);
  SetBackdropFactory(PlantedBackdrop);
  SetWidgetBackdropFn(PlantedBackdropOf);
  SetKeyTakenFn(PlantedKeyTaken);
  SetResolverMessageHandler(PlantedResolver);
  // Made from an empty list of files, since only its address matters. The test owns it and deletes
  // it at the end, after the wiring has put another source in the hook.
  SystemFontSource* fonts = SystemFontSource::CreateFromFiles(gCArray<gCString>());
  ASSERT_NE(fonts, nullptr);
  SetSystemFontSource(fonts);
  SetPageFileHost(&pageFiles);
  PlantedToolHost toolHost;
  PlantedScriptSink scriptSink;
  SetToolEngineHost(&toolHost);
  SetToolScriptSink(&scriptSink);
  PlantedContentHooks contentHooks;
  PlantedUiHooks uiHooks;
  SetToolContentHooks(&contentHooks);
  SetToolUiHooks(&uiHooks);
  ControlMenuHost controlMenus;
  SetControlMenuHost(&controlMenus);
  ControlMenuShower controlMenuShower;
  SetControlMenuShower(&controlMenuShower);
  // These three hooks get their empty value instead of a foreign object. The checks below want the
  // program's title menu, a clear-area source and the application's interface host, so an
  // installer that was left out still shows.
  SetPaneMenuShower(nullptr);
  SetPaneClearAreaSource(nullptr);
  SetCanvasInterfaceHost(nullptr);
  PlantedLayerEngine layerEngine;
  SetLayerEngineHost(&layerEngine);
  PlantedJournal journal;
  SetUndoJournal(&journal);
  PlantedLayerContent layerContent;
  SetLayerContentHost(&layerContent);
  PlantedTracing tracing;
  PlantedTransformOverlay transformOverlay;
  PlantedGuides guides;
  PlantedReferences references;
  PlantedViewOverlays viewOverlays;
  SetCanvasTracingHost(&tracing);
  SetCanvasTransformOverlayHost(&transformOverlay);
  SetCanvasSymmetryGuidesHost(&guides);
  SetCanvasReferenceNotices(&references);
  SetCanvasViewOverlayHost(&viewOverlays);
  PlantedPenHost penHost;
  PlantedSampler sampler;
  SetCanvasPenHost(&penHost);
  SetCanvasColourSampler(&sampler);
  PlantedSelection selection;
  PlantedRecorder recorder;
  SetCanvasSelectionHost(&selection);
  SetCanvasScriptRecorder(&recorder);
  // Registered under the text edit's own tag, with a maker but no chunk table set here. The real
  // registration must therefore replace an entry that is already there, not merely add one.
  WidgetKind plantedEdit;
  plantedEdit.tag = kTxEdWidgetTypeTag;
  plantedEdit.create = PlantedWidget;
  // A status of 0 means the kind was accepted. The test stops otherwise, because the later lookup
  // would prove nothing if the planted kind had never got in.
  ASSERT_EQ(RegisterWidgetKind(plantedEdit), 0u);

  // The plain base class is enough: it is a separate object from the one DefaultEngineHost()
  // returns, so the address check can tell them apart. The UI and plug-in hosts below are planted
  // the same way.
  EngineHost plantedEngineHost;
  SetEngineHost(&plantedEngineHost);
  UiHost plantedUiHost;
  SetUiHost(&plantedUiHost);
  FilterPluginHost plantedPluginHost;
  SetFilterPluginHost(&plantedPluginHost);
  int plantedPictures = 0;
  // The lambda holds plantedPictures by reference and counts each picture that reaches it. This
  // hook is tested by use, not by address: a picture is shown after the wiring and the count must
  // still be 0.
  SetFilterPixelDisplay([&](const FilterPixelPicture&) {
    ++plantedPictures;
    return plat::SystemPresent::kShown;
  });

  // Everything above must come before this call and every check after it. The application's
  // InitInstance and StartUp are not run, so hooks that belong to a running engine or UI manager
  // are expected to be null or at their defaults below.
  InstallHooks();

  // platform
  EXPECT_NE(&plat::ActiveClipboard(), &clipboard);
  // The headless backend is active, so the dialogs must be the shared headless ones and not the
  // test's own HeadlessDialogs object.
  EXPECT_EQ(&plat::ActiveDialogs(), &plat::HeadlessFileDialogs());
  EXPECT_EQ(plat::GetAudioDeviceFactory(), nullptr) << "the system's devices";
  // framework/core
  EXPECT_EQ(GetUICommandTarget(), nullptr);
  // Null only at this stage: in a started program this target is the CDWXBackbone, which
  // HookDefaultsStartUp looks up through the same getter.
  EXPECT_EQ(GetEngineCommandTarget(), nullptr);
  EXPECT_EQ(GetImageCodecProvider(), &ImageCodecRegistry::Get());
  EXPECT_EQ(&GetMonitorHost(), &TheAppMonitorHost());
  // InstallHooks replaces whatever message box host it finds. HeadlessAppWorld depends on this
  // order: it sets its own headless boxes after the hooks are installed, since boxes set earlier
  // would be lost.
  EXPECT_EQ(&GetMessageBoxHost(), &TheAppMessageBoxHost());
  // framework/image, codecs, psd
  EXPECT_EQ(GetPsdReadHook(), &ReadPsdImage);
  EXPECT_EQ(GetPsdWriteHook(), &WritePsdImage);
  // The test has no name for the program's encoder to compare with, so it checks the two things it
  // can: that there is one, and that it is not the planted one.
  EXPECT_NE(GetPsdThumbnailEncoder(), nullptr);
  EXPECT_NE(GetPsdThumbnailEncoder(), &PlantedThumbnail);
  // The two getters return pointers to different interfaces, which cannot be compared directly.
  // Casting both back to AppResourceHosts gives comparable addresses and also shows that the class
  // is the expected one.
  auto* loader = dynamic_cast<AppResourceHosts*>(GetImageResourceLoader());
  auto* blocks = dynamic_cast<AppResourceHosts*>(GetResourceBlockHost());
  ASSERT_NE(loader, nullptr);
  EXPECT_NE(loader, &resources);
  // As loader is known not to be null by now, this equality also rules out a null blocks.
  EXPECT_EQ(blocks, loader) << "one host answers both";
  // framework/shell
  EXPECT_EQ(GetTabletManagerFactory(), &NewTabletManager);
  EXPECT_EQ(GetClipboardImageCodecs().load, DefaultClipboardImageCodecs().load);
  EXPECT_EQ(GetClipboardImageCodecs().savePng, DefaultClipboardImageCodecs().savePng);
  EXPECT_EQ(GetClipboardImageCodecs().saveTiff, DefaultClipboardImageCodecs().saveTiff);
  // Null is the wanted answer here, so a planted loader must have been cleared; there is no loader
  // of the program's own to look for.
  EXPECT_EQ(GetWindowIconLoader(), nullptr);
  // framework/widgets: the toolkit's backdrops, whatever was planted.
  EXPECT_NE(GetBackdropFactory(), nullptr);
  EXPECT_NE(GetBackdropFactory(), &PlantedBackdrop);
  EXPECT_NE(GetWidgetBackdropFn(), nullptr);
  EXPECT_NE(GetWidgetBackdropFn(), &PlantedBackdropOf);
  EXPECT_NE(GetKeyTakenFn(), nullptr);
  EXPECT_NE(GetKeyTakenFn(), &PlantedKeyTaken);
  EXPECT_EQ(GetResolverMessageHandler(), &HandleResolverMessage);
  // framework/textwidgets: the factory builds single-line edits from their chunks.
  const WidgetKind* edit = FindWidgetKind(kTxEdWidgetTypeTag);
  // Stops the test on null, because the next two checks read through the pointer.
  ASSERT_NE(edit, nullptr);
  EXPECT_NE(edit->create, &PlantedWidget);
  // The planted kind never set this table, so finding it shows that the whole entry was replaced
  // and not just its maker.
  EXPECT_EQ(edit->chunks, &kTxEdWidgetChunkTable);
  // The application object's own hosts, installed as it was built.
  EXPECT_NE(&GetModalStateHost(), &HeadlessModalState());
  EXPECT_NE(GetProgressHost(), nullptr);
  EXPECT_NE(GetAppSoundDevice(), nullptr);
  EXPECT_NE(GetDialogWindowEnabler(), nullptr);
  // framework/fonts and engine/cells
  EXPECT_NE(GetSystemFontSource(), fonts);
  // The engine's journal names the page files while it lives. With no engine started the hook has
  // to be empty, not left with the planted host.
  EXPECT_EQ(GetPageFileHost(), nullptr);
  // engine/tools
  EXPECT_EQ(GetToolEngineHost(), DefaultToolEngineHost());
  // The default is right only before start-up. HookDefaultsStartUp expects this hook, like the
  // tool engine host above, to hold something else once StartUp has run, so moving that
  // installation into InstallHooks would break this check.
  EXPECT_EQ(GetToolScriptSink(), DefaultToolScriptSink());
  // content/stickers: the selection's bounds for the fills.
  // The reference panes answer first, then the stencils, then the selection.
  EXPECT_EQ(GetToolContentHooks(), TheReferenceToolHooks());
  // The getter shows only the head of the chain. These two links are checked one by one because a
  // stencil or selection host dropped from behind the head would not change what
  // GetToolContentHooks() answers.
  EXPECT_EQ(TheReferenceToolHooks()->GetNext(), TheStencilToolHooks());
  EXPECT_EQ(TheStencilToolHooks()->GetNext(), TheSelectionToolHooks());
  // The interface's menus, file dialogs and commands behind the tools, the canvas and the
  // controls.
  EXPECT_EQ(GetToolUiHooks(), &TheAppToolUiHooks());
  EXPECT_EQ(GetCanvasInterfaceHost(), &TheAppCanvasInterfaceHost());
  EXPECT_EQ(GetControlMenuHost(), &TheAppControlMenuHost());
  EXPECT_EQ(GetControlMenuShower(), &TheAppControlMenuShower());
  EXPECT_EQ(GetPaneMenuShower(), &ShowPaneTitleMenu);
  EXPECT_NE(GetPaneClearAreaSource(), nullptr);
  // The brushes the engine makes its tools from.
  EXPECT_TRUE(IsToolRegistered(kToolOilPaint));
  EXPECT_TRUE(IsToolRegistered(kToolTube));
  // The brushes are checked by registration alone; no tool is made. Each id is added to the
  // failure message, since the loop would otherwise not say which brush is missing.
  for (const uint32_t id :
       {kToolPencil, kToolCrayon, kToolPen, kToolEraser, kToolPaintRoller, kToolInkPen})
    EXPECT_TRUE(IsToolRegistered(id)) << id;
  // engine/layers
  EXPECT_EQ(GetLayerEngineHost(), DefaultLayerEngineHost());
  // The planted journal behaves just like its do-nothing base, so this address check is what shows
  // that it was replaced.
  EXPECT_EQ(GetUndoJournal(), DefaultUndoJournal());
  EXPECT_EQ(GetCanvasTracingHost(), DefaultCanvasTracingHost());
  EXPECT_EQ(GetCanvasTransformOverlayHost(), DefaultCanvasTransformOverlayHost());
  EXPECT_EQ(GetCanvasSymmetryGuidesHost(), DefaultCanvasSymmetryGuidesHost());
  // The reference manager's panes hear the canvas's notices.
  EXPECT_NE(GetCanvasReferenceNotices(), DefaultCanvasReferenceNotices());
  // The text layer's overlay stands over the selection's.
  EXPECT_EQ(GetCanvasViewOverlayHost(), TheTextLayerViewOverlays());
  {
    // The sticker code makes sticker layers and the text code text layers.
    CLayer* made = GetLayerContentHost()->CreateContentLayer(5);
    // A null result fails here too, as dynamic_cast of null gives null. The caller owns the layer
    // it is given, hence the delete after each check, which does nothing for null.
    EXPECT_NE(dynamic_cast<CStickerLayer*>(made), nullptr);
    delete made;
    made = GetLayerContentHost()->CreateContentLayer(4);
    EXPECT_NE(dynamic_cast<CTextLayer*>(made), nullptr);
    delete made;
  }
  // The same host has just made both kinds: asked for 5 it gave a sticker layer, asked for 4 a
  // text layer. The text code's host is at the front, so the sticker code must still be reached
  // through it.
  EXPECT_EQ(GetLayerContentHost(), TheTextLayerContent());
  EXPECT_EQ(GetCanvasContentHost(), TheTextLayerCanvasContent());
  EXPECT_EQ(GetCanvasPenHost(), TheTextLayerPenHost());
  EXPECT_EQ(GetTextLayerFileHost(), TheTextLayerFiles());
  EXPECT_EQ(GetCanvasColourSampler(), DefaultCanvasColourSampler());
  // Not the default: the selection commands come with the wiring, whereas the script recorder
  // checked next stays at its default until the program starts.
  EXPECT_EQ(GetCanvasSelectionHost(), TheSelectionCommands());
  EXPECT_EQ(GetCanvasScriptRecorder(), DefaultCanvasScriptRecorder());
  EXPECT_EQ(GetCanvasLayerTransformHost(), &TheLayerTransformHost());
  EXPECT_EQ(GetLayerTransformOverlay(), DefaultLayerTransformOverlay());
  EXPECT_EQ(GetLayerScriptRecorder(), DefaultLayerScriptRecorder());
  EXPECT_EQ(GetLayerInterfaceCommands(), &TheAppLayerInterfaceCommands());
  EXPECT_EQ(GetScriptInterfaceHost(), &TheAppScriptInterfaceHost());
  // Relies on registering the same name twice giving the same id, so asking again here yields the
  // value the wiring stored.
  EXPECT_EQ(GetLayerClipboardFormat(), plat::RegisterClipboardFormat(kLayerClipboardFormatName));
  // Needed beside the equality above: 0 is this hook's empty value, and two failed registrations
  // would both give 0 and compare equal.
  EXPECT_NE(GetLayerClipboardFormat(), 0u) << "the private layer format is registered";
  // engine/backbone: the default host until the application object starts the engine.
  EXPECT_EQ(GetEngineHost(), DefaultEngineHost());
  // The UI manager is the UI host while it lives, and none has been made here, so the planted host
  // must have given way to the default.
  EXPECT_EQ(GetUiHost(), DefaultUiHost());
  // plugins: the folders of the file location for filters.
  EXPECT_EQ(GetFilterPluginHost(), &TheAppFilterPluginHost());
  // plugins: a plug-in's picture goes to the window it names, by its system id.
  backend.AddSystemWindow(0x2C00005);
  // Two pixels for a picture 2 wide and 1 high. The values differ from each other, so a swapped or
  // repeated pixel would fail the comparison below.
  const uint32_t picture[2] = {0xFF112233u, 0xFF445566u};
  FilterPixelPicture shown;
  shown.width = 2;
  shown.height = 1;
  shown.column = 9;
  shown.row = 4;
  shown.window = 0x2C00005;
  shown.pixels = picture;
  // Goes through whatever display the wiring installed. The picture names window 0x2C00005, which
  // the backend has been told about, so one present should be recorded for that window at x 9 with
  // the two pixels unchanged.
  ShowFilterPixels(shown);
  EXPECT_EQ(plantedPictures, 0);
  // Stops the test unless exactly one present was recorded, since the lines below read element 0.
  ASSERT_EQ(backend.SystemWindowPresents().size(), 1u);
  EXPECT_EQ(backend.SystemWindowPresents()[0].systemWindow, 0x2C00005u);
  EXPECT_EQ(backend.SystemWindowPresents()[0].x, 9);
  EXPECT_EQ(backend.SystemWindowPresents()[0].pixels,
            (std::vector<uint32_t>{0xFF112233u, 0xFF445566u}));
  // Empties the process-wide display hook again, so that no later test in this run finds the
  // display installed here.
  SetFilterPixelDisplay(nullptr);

  // Comes after the check that the hook no longer holds this source; deleting it while still
  // installed would leave the hook pointing at freed memory.
  delete fonts;
  // The backend is a local of this test, so the platform layer must let go of its address before
  // the function returns.
  plat::SetActiveBackend(nullptr);
}

}  // namespace
