// The dispatcher: the tables by id range, then the chain of members.
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/shell/CAppBase.h"

using namespace engine_msg;

namespace {

// Decides whether the tables are asked at all. Both ranges include their ends, and kToolList and
// kUpdateClientStop are let in singly. A new table row works only if its id passes here; otherwise
// HandleMessage sends the id straight to Chain and the row is never reached.
bool InTables(uint32_t id) {
  return (id >= kMainSurfaceReady && id <= kCurrentToolId) || id == kToolList ||
         (id >= kToolNotice && id <= kReservedQuery) || id == kUpdateClientStop;
}

}  // namespace

// Routes one message, with a flag of 0 for a query and anything else for a change or notice. The
// tables are tried in turn until one knows the id. A row of kind kAnswer ends the matter with its
// value; any other outcome goes on to Chain, which returns the row's value if nobody there has an
// answer.
int64_t CDWXBackbone::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // What the layers ask of the engine by message, outside the tables' ranges.
  if (id == kPaperSettings || id == kFindPaperImage) return LayerQuery(id, a, b, flag);
  if (!InTables(id)) return Chain(id, a, b, flag, 0);
  // Only with a canvas is there an old painting whose record may have to be put back. The first
  // painting takes the ordinary way through the tables.
  if (id == kNewPainting && b != 0 && canvas_ != nullptr) return NewPaintingOrKeep(a, b, flag);
  // The tables by subject.
  Row row = PaintingMessage(id, a, b, flag);
  if (row.kind == Row::kNotHandled) row = DocumentMessage(id, a, b, flag);
  if (row.kind == Row::kNotHandled) row = UndoMessage(id, a, b, flag);
  if (row.kind == Row::kNotHandled) row = ToolMessage(id, a, b, flag);
  if (row.kind == Row::kNotHandled) row = ColourMessage(id, a, b, flag);
  if (row.kind == Row::kNotHandled) row = SettingMessage(id, a, b, flag);
  if (row.kind == Row::kNotHandled) row = CommandMessage(id, a, b, flag);
  if (row.kind == Row::kNotHandled) row = StylusPrintMessage(id, a, b, flag);
  if (row.kind == Row::kAnswer) return row.value;
  return Chain(id, a, b, flag, row.value);
}

int64_t CDWXBackbone::NewPaintingOrKeep(uint64_t a, uint64_t b, int32_t flag) {
  // The row takes the new size, name, file and saved state before the canvas sets the painting
  // up; a set-up that fails keeps the old cells, and must keep their record too, or the old
  // painting would pass for saved and take the new one's name and file.
  const CProjectInfo kept = project_;
  const Row row = PaintingMessage(kNewPainting, a, b, flag);
  if (row.kind == Row::kAnswer) return row.value;
  const int64_t answer = Chain(kNewPainting, a, b, flag, row.value);
  // Both 0 and kStatusHandled count as success; any other answer means that the set-up failed.
  const bool refused = answer != 0 && answer != kStatusHandled;
  if (!refused || canvas_ == nullptr) return answer;
  // The engine is told the old resolution only if the new painting changed it. With 300 kept and
  // 72 now in the record, 300 is sent out again; with 300 in both, nothing is sent.
  if (kept.resolution != project_.resolution) {
    float resolution = kept.resolution;
    (void)ForwardToEngine(kResolution, Self(), reinterpret_cast<uint64_t>(&resolution));
  }
  if (kept.units != project_.units) {
    uint32_t units = kept.units;
    (void)ForwardToEngine(kUnits, Self(), reinterpret_cast<uint64_t>(&units));
  }
  project_.width = kept.width;
  project_.height = kept.height;
  project_.name = kept.name;
  project_.file = kept.file;
  project_.resolution = kept.resolution;
  project_.units = kept.units;
  // Put back after the sends above, because the kResolution and kUnits rows call MarkModified when
  // they set a value. Restored earlier, a saved painting could end up marked as changed.
  project_.modified = kept.modified;
  // The interface is told the painting it still shows.
  (void)ForwardToUI(kNewPainting, Self(), reinterpret_cast<uint64_t>(&project_));
  return answer;
}

// Asks the engine's members in a fixed order, then the interface, then the script manager. The
// first answer other than 0 wins and those behind it never hear the message; own is returned when
// all answer 0.
int64_t CDWXBackbone::Chain(uint32_t id, uint64_t a, uint64_t b, int32_t flag, int64_t own) {
  // A quitting program tells nobody anything more.
  CAppBase* app = GetApp();
  // Comes before any member is asked, so a message sent during shutdown still gets the table row's
  // own value.
  if (app != nullptr && app->IsQuitting() != 0) return own;
  gCCmdTarget* members[] = {overlay_.get(), symmetry_.get(),  canvas_,
                            renderer_,      stickers_.get(),  currentTool_,
                            plugins_.get(), gradients_.get(), textureFill_.get()};
  for (gCCmdTarget* member : members) {
    if (member == nullptr) continue;
    const int64_t answer = member->HandleMessage(id, a, b, flag);
    if (answer != 0) return answer;
  }
  // Queries never leave the engine.
  if (flag == 0) return own;
  const int64_t ui = ForwardToUI(id, a, b);
  if (ui != 0) return ui;
  // The script manager is last, so it sees only changes and notices that no member and not the
  // interface answered.
  const int64_t script = script_->HandleMessage(id, a, b, flag);
  return script != 0 ? script : own;
}

// Serves two ids whose result goes into the caller's record at b. The return value is just a
// status, and a missing record gives kStatusBadParameter.
int64_t CDWXBackbone::LayerQuery(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kFindPaperImage) {
    auto* query = Param<PaperImageQuery>(b);
    if (query == nullptr) return kStatusBadParameter;
    query->image = GetEngineHost()->FindPaperImage(query->id);
    return 0;
  }
  auto* paper = Param<PaperSettings>(b);
  if (paper == nullptr) return kStatusBadParameter;
  // Without a canvas the call succeeds but leaves the caller's settings as they were.
  if (canvas_ == nullptr) return 0;
  // a: the layer's index, or -1 for the canvas's own paper.
  const auto index = static_cast<int32_t>(static_cast<int64_t>(a));
  // The cast above keeps the low 32 bits, so a sender may widen -1 with or without its sign:
  // 0xFFFFFFFF and 0xFFFFFFFFFFFFFFFF both arrive here as -1.
  if (index == -1) return canvas_->GetLayerManager().AccessPaperSettings(paper, flag);
  auto* layer = dynamic_cast<CLayer*>(canvas_->GetLayer(index));
  // Paper settings belong to CLayer, so a layer of another class is refused just like a missing
  // one.
  if (layer == nullptr || index < 0) return kStatusBadParameter;
  return layer->HandleMessage(kPaperSettings, a, b, flag);
}

// Goes through the dispatcher, where the kModified row sets the flag and answers 0 at once. The
// chain is therefore not told of each change.
void CDWXBackbone::MarkModified() { (void)HandleMessage(kModified, Self(), 0, 1); }

CDWXBackbone::Row CDWXBackbone::UndoMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // The journal also watches the view change go by (it refuses undo meanwhile) and leaves it to
  // the chain.
  const int64_t answer = journal_->HandleEngineMessage(id, a, b, flag);
  // A negative answer means that the message is not the journal's, so the next table is tried.
  // From 0 upwards the value goes along the chain as the fallback answer.
  return answer < 0 ? Row::NotHandled() : Row::PassOn(answer);
}

CDWXBackbone::Row CDWXBackbone::PaintingMessage(uint32_t id, uint64_t a, uint64_t& b,
                                                int32_t flag) {
  (void)a;
  const bool set = flag != 0;
  switch (id) {
    case kMainSurfaceReady: {
      const gCStatus printer = printer_.Initialise();
      // A printer that fails to start ends the message here, before the plug-ins are made and
      // before the chain hears that the surface is ready.
      if (printer != kStatusOk) return Row::Answer(printer);
      // Made once: a second kMainSurfaceReady finds the manager and does not scan again. If the
      // host has none to give, the engine's own class takes its place.
      if (!plugins_) {
        plugins_ = GetEngineHost()->MakeFilterPluginManager();
        if (!plugins_) plugins_.reset(new EngineFilterPlugins());
        // The plug-ins report their own scan troubles; without memory there are none.
        if (plugins_) (void)plugins_->Init();
      }
      return Row::PassOn();
    }
    case kNewPainting:
      if (b == 0) return Row::NotHandled();
      return NewPainting(b);
    case kPaintingInfo:
      if (set) return Row::Answer(0);
      // Hands out the address of the live record, not a copy. The caller sees later changes and
      // must not keep the pointer beyond the engine's life.
      if (b != 0) *Param<CProjectInfo*>(b) = &project_;
      return Row::PassOn();
    case kModified:
      if (set) project_.modified = 1;
      return Row::Answer(0);
    case kModifiedFlag:
      // Unlike kModified, which can only raise the flag, this row stores the caller's value and so
      // can clear it too.
      if (b != 0) {
        auto* value = Param<uint32_t>(b);
        if (set)
          project_.modified = *value;
        else
          *value = project_.modified;
      }
      return Row::Answer(0);
    case kContentChanged:
      // A tool with auto-clean on gets its colour again after each change of content.
      if (currentTool_ != nullptr && currentTool_->GetAutoClean() != 0) SendColourToTool();
      MarkModified();
      return Row::PassOn();
    case kTracingSet:
    case kTracingMoved:
      if (set) MarkModified();
      return Row::PassOn();
    default:
      return Row::NotHandled();
  }
}

// Checks the caller's record, copies it into project_ and readies tools and journal. The limits
// are written back into the caller's record, so the canvas, which gets the same record later
// through Chain, works with the corrected size and resolution.
CDWXBackbone::Row CDWXBackbone::NewPainting(uint64_t b) {
  auto* painting = Param<CProjectInfo>(b);
  if (renderer_ != nullptr) renderer_->SetLighting(1);
  if (painting->width > static_cast<uint32_t>(kMaximumCanvasSide))
    painting->width = kMaximumCanvasSide;
  if (painting->height > static_cast<uint32_t>(kMaximumCanvasSide))
    painting->height = kMaximumCanvasSide;
  // A resolution that is no number keeps the painting's own.
  float resolution = painting->resolution;
  // Only a NaN differs from itself. It has to be replaced before the next line, since both
  // comparisons there are false for a NaN and would let it through.
  if (resolution != resolution) resolution = project_.resolution;
  // Keeps the resolution between 10 and 6000: 5 becomes 10, 9000 becomes 6000 and 300 stays.
  resolution = resolution < 10.0f ? 10.0f : (resolution > 6000.0f ? 6000.0f : resolution);
  painting->resolution = resolution;
  project_.width = painting->width;
  project_.height = painting->height;
  project_.name = painting->name;
  project_.file = painting->file;
  if (resolution != project_.resolution) {
    (void)ForwardToEngine(kResolution, Self(), reinterpret_cast<uint64_t>(&resolution));
    // Stored here as well, so the record holds the new value whatever the send answered.
    project_.resolution = resolution;
  }
  if (painting->units != project_.units) {
    uint32_t units = painting->units;
    (void)ForwardToEngine(kUnits, Self(), reinterpret_cast<uint64_t>(&units));
    project_.units = units;
  }
  // Stroke counts and clone sources refer to the painting being replaced, so no tool may carry
  // them into the new one.
  for (int32_t i = 0; i < tools_.Count(); ++i) {
    tools_[i]->ResetStrokeCount();
    ResetCloneSource(tools_[i]);
  }
  // The journal must take the new size before the painting goes on. A failure is answered at once,
  // so the chain, and with it the canvas, does not receive kNewPainting.
  const gCStatus bound = journal_->AttachCanvas(canvas_, static_cast<int32_t>(project_.width),
                                                static_cast<int32_t>(project_.height));
  if (bound != kStatusOk) return Row::Answer(bound);
  (void)HandleMessage(kColourToTool, Self(), 0, 1);  // a notice
  (void)ForwardToUI(kNewPaintingShown, 0, 0);
  (void)ForwardToUI(kPaintingShown, 0, 0);
  // Cleared this late because the resolution and units rows mark the painting as modified when
  // they are set.
  project_.modified = 0;
  (void)ForwardToUI(kSaved, Self(), 0);
  // Passing on is what lets the canvas set itself up: it is one of the members Chain asks next.
  return Row::PassOn();
}
