/*
 * Builds, runs and takes down the painting engine. The constructor makes the members and installs
 * the hosts, journal and symmetry hooks that other code looks up globally; Initialise then adds
 * the canvas, the renderer and the tools. After that Tick does the idle work: update polling,
 * script playback, the pen's wheel, the current tool and the selection's outline. One list owns
 * the tools, and a second shows the same objects to the canvas. The destructor releases global
 * slots that still point at this engine's objects before those objects go.
 */
#include "engine/backbone/core/CDWXBackbone.h"

#include <cstdlib>

#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/BackboneDocument.h"
#include "engine/backbone/detail/BackboneGradients.h"
#include "engine/backbone/detail/BackboneHosts.h"
#include "engine/backbone/detail/BackboneOverlay.h"
#include "engine/backbone/detail/BackboneStylusPrint.h"
#include "engine/backbone/detail/BackboneSymmetryUndo.h"
#include "engine/backbone/detail/BackboneTracing.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/GaussianFalloffTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/CanvasColourSampling.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/AllocHooks.h"
#include "framework/shell/CTimer.h"

namespace {

// The colour a new engine paints with: a vivid yellow-green.
constexpr uint32_t kStartColour = 0xFFC6FF00u;
// A wheel turn reaches the tool at most this often.
constexpr uint32_t kLiveValueIntervalMs = 20;

// The tools Initialise makes first, and the rest in the order the list keeps them.
constexpr int32_t kFirstTools[] = {kToolOilPaint, kToolPencil,       kToolCrayon,
                                   kToolPen,      kToolPaletteKnife, kToolEraser};
constexpr int32_t kLaterTools[] = {kToolGlitter,     kToolTube,    kToolMove,      kToolRotate,
                                   kToolZoom,        kToolSampler, kToolAirBrush,  kToolPaintRoller,
                                   kToolWaterColour, kToolInkPen,  kToolGloopPen,  kToolText,
                                   kToolStickerGun,  kToolFill,    kToolSelection, kToolCloneBrush};

// Null becomes a plain T, so the engine can call these members everywhere without testing them.
template <class T>
std::unique_ptr<T> OrDefault(std::unique_ptr<T> member) {
  return member ? std::move(member) : std::make_unique<T>();
}

// The engine's own journal; paint-cell page files take their names in its run folder while it
// lives. Without memory for it the engine runs without history rather than not at all.
std::unique_ptr<EngineJournal> MakeEngineJournal() {
  auto* undo = new CDWXUndoManager();  // null when memory runs out
  if (undo == nullptr) return std::make_unique<CNoEngineJournal>();
  undo->InstallPageFileHost();
  return std::unique_ptr<EngineJournal>(undo);
}

}  // namespace

// Members are built in the order the class declares them, not the order of this list. The printer,
// the stylus states, the gradients and the texture fill are handed objects made earlier, so moving
// a field in the header can break construction.
CDWXBackbone::CDWXBackbone()
    : stylusEngine_(MakeBackboneStylusEngine(this)),
      printEngine_(MakeBackbonePrintEngine(this)),
      printer_(*printEngine_),
      journal_(MakeEngineJournal()),
      updateClient_(OrDefault(GetEngineHost()->MakeUpdateClient())),
      overlay_(MakeBackboneOverlay()),
      symmetry_(std::make_unique<EngineSymmetry>()),
      script_(OrDefault(GetEngineHost()->MakeScriptManager())),
      gradientEngine_(MakeBackboneGradientEngine(this)),
      gradients_(MakeBackboneGradients(*gradientEngine_)),
      textureFill_(MakeBackboneTextureFill(*gradientEngine_)),
      stylus_(*stylusEngine_),
      toolHost_(MakeBackboneToolHost(this)),
      layerHost_(MakeBackboneLayerHost(this)),
      document_(MakeBackboneDocument(this)) {
  colours_.first.SetFromPacked(kStartColour);
  colours_.second.SetRGB(0.0f, 0.0f, 0.0f);
  colours_.second.alpha = 1.0f;
  BuildGaussianFalloffTable();
  SetToolEngineHost(toolHost_.get());
  SetLayerEngineHost(layerHost_.get());
  SetUndoJournal(journal_->Records());
  PassScratchFolder();
  // Replaces the plain EngineSymmetry from the list above. It waits until here because the manager
  // is given the engine itself, which by now has its colours, hosts and journal.
  SetSymmetry(std::make_unique<CPaintSymmetryManager>(this));
  symmetryUndo_ = std::make_unique<BackboneSymmetryUndo>(this);
  tracing_ = std::make_unique<BackboneTracing>(this);
}

CDWXBackbone::~CDWXBackbone() {
  // Both hooks are taken out first, so nothing that happens during the teardown below can come
  // back through them.
  symmetryUndo_.reset();
  tracing_.reset();
  // Nothing may reach an engine half taken apart, not even the canvas going away.
  if (GetEngineCommandTarget() == this) SetEngineCommandTarget(nullptr);
  // The renderer and sampler go with the canvas; nothing may reach them afterwards.
  if (GetCanvasRenderer() == renderer_) SetCanvasRenderer(nullptr);
  if (sampler_ != nullptr && GetCanvasColourSampler() == sampler_) SetCanvasColourSampler(nullptr);
  delete canvas_;
  canvas_ = nullptr;
  delete renderer_;
  renderer_ = nullptr;
  delete sampler_;
  sampler_ = nullptr;
  currentTool_ = nullptr;
  // tools_ owns the tools. canvasTools_ holds the same objects and is only emptied, since deleting
  // through it too would free them twice.
  for (int32_t i = 0; i < tools_.Count(); ++i) delete tools_[i];
  (void)tools_.RemoveAll();  // always kStatusOk
  (void)canvasTools_.RemoveAll();
  plugins_.reset();
  stickers_.reset();
  delete autoPainter_;
  autoPainter_ = nullptr;
  // The journal and both hosts are destroyed with the members, after this body ends, so their
  // global slots must be cleared here. Each test spares a replacement that someone else has
  // installed.
  if (GetUndoJournal() == journal_->Records()) SetUndoJournal(nullptr);
  if (GetLayerEngineHost() == layerHost_.get()) SetLayerEngineHost(nullptr);
  if (GetToolEngineHost() == toolHost_.get()) SetToolEngineHost(nullptr);
}

gCStatus CDWXBackbone::Initialise() {
  using namespace engine_msg;
  EngineHost* host = GetEngineHost();
  // The gradient library reports its own troubles; the engine runs without one.
  (void)gradients_->SetUpLibrary();
  if (canvas_ != nullptr) {
    // The old renderer is only unhooked here; SelectStandardRenderer deletes it further down.
    if (GetCanvasRenderer() == renderer_) SetCanvasRenderer(nullptr);
    // The history belongs to the painting going away; nothing may step it afterwards.
    (void)journal_->AttachCanvas(nullptr, 0, 0);  // unbound whatever it answers
    delete canvas_;
    canvas_ = nullptr;
    (void)ForwardToEngine(kCanvasChanged, Self(), 0);  // a notice
  }
  canvas_ = new CCanvas();
  if (canvas_ == nullptr) {
    host->ShowErrorMessage(kStatusCreateFailed, gCString(u"Failed to create the canvas object."));
    return kStatusCreateFailed;
  }
  gCStatus status = canvas_->Init();
  if (status != kStatusOk) {
    host->ShowErrorMessage(status, gCString(u"Failed to initialise the canvas object."));
    // The canvas stays in canvas_ although its Init failed; the next call or the destructor
    // deletes it.
    return status;
  }
  (void)ForwardToEngine(kCanvasChanged, Self(), reinterpret_cast<uint64_t>(canvas_));  // a notice
  // Comes after the canvas is made and announced, because it ends by sending kRenderAgain.
  status = SelectStandardRenderer();
  if (status != kStatusOk) {
    host->ShowErrorMessage(status, gCString(u"Failed to select the standard renderer."));
    // The user is shown the renderer's own status, while the caller gets only kStatusCreateFailed.
    return kStatusCreateFailed;
  }
  // A manager set beforehand is kept. Otherwise the host is asked for one, and a plain
  // EngineStickers stands in when it has none.
  if (!stickers_) {
    stickers_ = host->MakeStickerManager();
    if (!stickers_) stickers_.reset(new EngineStickers());
    if (!stickers_) return kStatusNoMemory;
  }
  if (autoPainter_ == nullptr) {
    autoPainter_ = new CPaintMatic2000();
    if (autoPainter_ == nullptr) {
      host->ShowErrorMessage(kStatusNoMemory, gCString(u"Failed to create auto painter."));
      return kStatusCreateFailed;
    }
  }
  (void)fontList_.EnumerateSystemFonts();  // always kStatusOk; an empty list offers no font
  for (const int32_t id : kFirstTools) (void)AddTool(id);  // a tool not made is left out
  // Needs the first tools in the list. When no eraser could be made, FindTool returns null and the
  // canvas is given that.
  canvas_->SetEraserTool(FindTool(kToolEraser, 0));
  for (const int32_t id : kLaterTools) (void)AddTool(id);
  // The engine is complete by now; a network failure still becomes the answer of Initialise, with
  // no message shown here.
  return updateClient_->StartNetwork();
}

CToolBase* CDWXBackbone::CreateTool(int32_t id) {
  // Compared as signed numbers, so a negative id falls below the range instead of turning into a
  // huge unsigned one.
  if (id < static_cast<int32_t>(kFirstToolId) || id > static_cast<int32_t>(kLastToolId))
    return nullptr;
  CToolBase* tool = nullptr;
  if (MakeTool(static_cast<uint32_t>(id), &tool) != kStatusOk) return nullptr;
  return tool;
}

// Takes ownership: the tool ends up in both lists or is deleted. A null from CreateTool passes
// straight through, which lets AddTool chain the two calls.
CToolBase* CDWXBackbone::Adopt(CToolBase* tool) {
  if (tool == nullptr) return nullptr;
  if (tools_.Add(tool) != kStatusOk) {
    delete tool;
    return nullptr;
  }
  if (canvasTools_.Add(tool) != kStatusOk) {
    // The tool was just appended, so it is the last entry. Removing it keeps both lists the same
    // length and in the same order.
    tools_.RemoveAt(tools_.Count() - 1);
    delete tool;
    return nullptr;
  }
  return tool;
}

CToolBase* CDWXBackbone::AddTool(int32_t id) { return Adopt(CreateTool(id)); }

CToolBase* CDWXBackbone::FindTool(int32_t id, int32_t create) {
  for (int32_t i = 0; i < tools_.Count(); ++i)
    if (static_cast<int32_t>(tools_[i]->GetToolId()) == id) return tools_[i];
  // With `create` 0 a missing tool is simply null and the list stays unchanged.
  return create != 0 ? AddTool(id) : nullptr;
}

gCStatus CDWXBackbone::SelectStandardRenderer() {
  if (GetCanvasRenderer() == renderer_) SetCanvasRenderer(nullptr);
  if (sampler_ != nullptr && GetCanvasColourSampler() == sampler_) SetCanvasColourSampler(nullptr);
  // The sampler was built on the renderer, so it goes first.
  delete sampler_;
  sampler_ = nullptr;
  delete renderer_;
  renderer_ = new CKV3Renderer();
  gCStatus status = renderer_ == nullptr ? kStatusNoMemory : renderer_->SetUp();
  if (status == kStatusOk) {
    sampler_ = new (std::nothrow) CKV3ColourSampler(renderer_);
    if (sampler_ == nullptr) status = kStatusNoMemory;
  }
  if (status == kStatusOk) {
    // Both are installed before kRenderAgain is sent, so that the redraw already finds the new
    // renderer and sampler.
    SetCanvasRenderer(renderer_);
    SetCanvasColourSampler(sampler_);
    // The low 32 bits of whatever the message returns count as the status; anything but kStatusOk
    // discards the new renderer again.
    status = static_cast<uint32_t>(HandleMessage(engine_msg::kRenderAgain, Self(), 0, 0));
  }
  // The slots are tested because a failure can come before or after the installation above.
  if (status != kStatusOk) {
    if (GetCanvasRenderer() == renderer_) SetCanvasRenderer(nullptr);
    if (sampler_ != nullptr && GetCanvasColourSampler() == sampler_)
      SetCanvasColourSampler(nullptr);
    delete sampler_;
    sampler_ = nullptr;
    delete renderer_;
    renderer_ = nullptr;
  }
  return status;
}

gCStatus CDWXBackbone::Tick() {
  if (updatePolling_ != 0) updateClient_->Poll();
  const gCStatus played = script_->Tick();
  // A script failure ends the tick early: the pen value, the current tool and the outline are not
  // served until a later tick.
  if (played != kStatusOk) return played;
  (void)SetLivePenValue(livePenValue_);  // always kStatusOk
  // Only the clone brush works here (its source marker); its trouble is not the engine's.
  if (currentTool_ != nullptr) (void)currentTool_->OnTick();
  // The selection's outline animates between strokes.
  if (canvas_ != nullptr && canvas_->GetStrokeActive() == 0)
    GetCanvasSelectionHost()->RefreshOutline(canvas_);
  return kStatusOk;
}

uint32_t CDWXBackbone::IsTickWorkDue() {
  // The script's playing state (the recorder's own numbering).
  constexpr uint32_t kPlaying = 3;
  // A transfer counts only while polling is on, since Tick polls the client only then.
  if ((updatePolling_ != 0 && updateClient_->HasTransferUnderWay()) ||
      script_->GetState() == kPlaying)
    return 1;
  return canvas_ != nullptr && canvas_->GetStrokeActive() != 0 ? 1 : 0;
}

// The value is stored even when it comes too soon to be applied. Tick passes the stored value in
// again, so the last turn of the wheel still reaches the tool once the interval is over.
gCStatus CDWXBackbone::SetLivePenValue(float value) {
  livePenValue_ = value;
  const uint32_t now = GetMilliseconds();
  // The first call starts the clock, so its own elapsed time is 0 and it applies nothing.
  if (!liveStampSet_) {
    liveStamp_ = now;
    liveStampSet_ = true;
  }
  // With a stamp of 1000, a new value waits at 1020 and is applied at 1021. The unsigned
  // difference survives the counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. Both stored values
  // start at -1000, so ticks before the first wheel report send nothing.
  if (now - liveStamp_ > kLiveValueIntervalMs && value != lastAppliedLiveValue_) {
    lastAppliedLiveValue_ = value;
    if (currentTool_ != nullptr) {
      currentTool_->ApplyLivePenValue(value);
      symmetry_->ApplyLiveValue(value);
    }
    liveStamp_ = now;
  }
  return kStatusOk;
}

void CDWXBackbone::SetScratchFolder(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  // A lone "/" has one character and therefore clears the folder.
  if (text.GetLength() < 2)
    scratch_ = gCFolderRef();
  else
    (void)scratch_.SetPath(text);  // always kStatusOk
  // Needed after clearing too: the journal then gets the cache folder that ResolveScratchFolder
  // falls back to.
  PassScratchFolder();
}

void CDWXBackbone::PassScratchFolder() {
  gCString text;
  ResolveScratchFolder().GetPath(&text);
  // A name the system cannot take leaves the journal its default folder.
  const gCByteString name = text.ToFileName();
  journal_->SetScratchFolder(name.Failed() ? "" : name.CStr());
}

gCFolderRef CDWXBackbone::ResolveScratchFolder() const {
  if (scratch_.IsSet()) return scratch_;
  gCString base;
  const char* cache = ::getenv("XDG_CACHE_HOME");
  // A relative path is ignored, as if the variable were not set. "/data/cache" gives
  // "/data/cache/kolvane/".
  if (cache != nullptr && cache[0] == '/') {
    (void)base.AssignUtf8(cache);  // an exhausted text leaves the folder unset
  } else {
    const char* home = ::getenv("HOME");
    // With no absolute path in either variable the result is an unset folder, which callers must
    // expect.
    if (home == nullptr || home[0] != '/') return gCFolderRef();
    (void)base.AssignUtf8(home);
    base = base.Concat(gCString(u"/.cache"));
  }
  gCFolderRef folder;
  (void)folder.SetPath(base.Concat(gCString(u"/kolvane/")));  // always kStatusOk
  return folder;
}

void CDWXBackbone::SetTransformOverlay(std::unique_ptr<EngineTransformOverlay> overlay) {
  overlay_ = OrDefault(std::move(overlay));
}
// Null leaves the plain EngineSymmetry, not the CPaintSymmetryManager that the constructor
// installs.
void CDWXBackbone::SetSymmetry(std::unique_ptr<EngineSymmetry> symmetry) {
  symmetry_ = OrDefault(std::move(symmetry));
}
// The library is set up in Initialise, not here, for a manager that arrives later.
void CDWXBackbone::SetGradients(std::unique_ptr<EngineGradients> gradients) {
  gradients_ = gradients ? std::move(gradients) : MakeBackboneGradients(*gradientEngine_);
}
void CDWXBackbone::SetTextureFill(std::unique_ptr<EngineTextureFill> textureFill) {
  textureFill_ = textureFill ? std::move(textureFill) : MakeBackboneTextureFill(*gradientEngine_);
}
void CDWXBackbone::SetScriptManager(std::unique_ptr<EngineScriptManager> script) {
  script_ = OrDefault(std::move(script));
}
// StartNetwork is called by Initialise; a client set after that is not started here.
void CDWXBackbone::SetUpdateClient(std::unique_ptr<EngineUpdateClient> client) {
  updateClient_ = OrDefault(std::move(client));
}
void CDWXBackbone::SetJournal(std::unique_ptr<EngineJournal> journal) {
  // Must be asked before journal_ changes, while the old records can still be compared. If another
  // journal holds the slot, it keeps it.
  const bool installed = GetUndoJournal() == journal_->Records();
  if (journal)
    journal_ = std::move(journal);
  else
    journal_ = std::make_unique<CNoEngineJournal>();
  // The slot still names the old journal's records, so it is renewed at once.
  if (installed) SetUndoJournal(journal_->Records());
  // The new journal has not been told the scratch folder yet.
  PassScratchFolder();
}
