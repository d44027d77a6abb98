// The command lines written while a script is recorded: one per command carried out, composed
// from the script manager's event prefix and written whole to its file.
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCStream.h"

namespace {

// The only GetState() value under which the recorders below write anything; in other states they
// return before composing the line.
constexpr uint32_t kRecording = 1;
// The zoom commands run while the pen may be down; a replay would zoom mid-stroke.
constexpr uint32_t kCommandZoomIn = 0xB2DFA08Fu;
constexpr uint32_t kCommandZoomOut = 0xB2DFA090u;
constexpr uint32_t kCommandLayerOpacity = 0xB2DFA182u;

// Ids at or past kCommandTableEnd have no table entry to look up, so they yield an empty name. The
// line is still written then, with nothing after "CommandID: ".
gCString RecordedName(uint32_t id) {
  return id >= kCommandTableEnd ? gCString() : CKV3UIManager::GetCommandName(id);
}

// The line goes out after any stroke block still open is closed, so the command lands after
// the stroke it followed.
void WriteLine(EngineScriptManager& script, const gCString& line) {
  // This runs before the stream is looked at, so an open stroke block is closed even when no
  // stream takes the line. A null stream drops the line silently, and the write result is
  // discarded: a failed recording does not reach the caller.
  script.WriteCloseStrokeBlock();
  if (gCStream* out = script.GetOutputStream()) (void)out->WriteString(line, 1);
}

}  // namespace

// Null without an engine, so callers test the pointer before they ask for the state. The engine
// keeps ownership; the recorder is fetched afresh for each line instead of being stored.
EngineScriptManager* CKV3UIManager::ScriptRecorder() {
  return engine_ != nullptr ? &engine_->GetScriptManager() : nullptr;
}

void CKV3UIManager::RecordUserCommand(uint32_t id) {
  EngineScriptManager* script = ScriptRecorder();
  if (script == nullptr || script->GetState() != kRecording) return;
  if (id == kCommandZoomIn || id == kCommandZoomOut) return;
  const gCString line =
      script->CommandEventPrefix().Concat(gCString(u"\tCommandID: ")).Concat(RecordedName(id));
  WriteLine(*script, line);
}

// Shared end of all the typed recorders below. For kind K and value 3 the text after the prefix is
// "\tCommandID: NAME\tParamType: K\tValue: { 3 }". The zoom commands are filtered in
// RecordUserCommand only, not here.
void CKV3UIManager::RecordCommandLine(uint32_t id, const gCString& kind, const gCString& value) {
  EngineScriptManager* script = ScriptRecorder();
  if (script == nullptr || script->GetState() != kRecording) return;
  const gCString line = script->CommandEventPrefix()
                            .Concat(gCString(u"\tCommandID: "))
                            .Concat(RecordedName(id))
                            .Concat(gCString(u"\tParamType: "))
                            .Concat(kind)
                            .Concat(gCString(u"\tValue: { "))
                            .Concat(value)
                            .Concat(gCString(u" }"));
  WriteLine(*script, line);
}

// The kind and value texts are built before RecordCommandLine checks the state, so this conversion
// costs its time even when nothing is being recorded. The same holds for the other typed
// recorders.
void CKV3UIManager::RecordCommandUInt32(uint32_t id, uint32_t value) {
  RecordCommandLine(id, ScriptKindLiteral(ScriptValueKind::kUInt32), ScriptUIntText(value));
}
void CKV3UIManager::RecordCommandInt32(uint32_t id, int32_t value) {
  RecordCommandLine(id, ScriptKindLiteral(ScriptValueKind::kInt32), ScriptIntText(value));
}
void CKV3UIManager::RecordCommandReal(uint32_t id, float value) {
  RecordCommandLine(id, ScriptKindLiteral(ScriptValueKind::kReal), ScriptRealText(value));
}
void CKV3UIManager::RecordCommandPixel(uint32_t id, const uint32_t* colour) {
  // The pointer is dereferenced to build the text, so a null colour has to leave here; no line is
  // written for it.
  if (colour == nullptr) return;
  RecordCommandLine(id, ScriptKindLiteral(ScriptValueKind::kPixel), ScriptPixelText(*colour));
}
void CKV3UIManager::RecordCommandFlag(uint32_t id, int32_t value) {
  RecordCommandLine(id, ScriptKindLiteral(ScriptValueKind::kFlag), ScriptFlagText(value));
}
void CKV3UIManager::RecordCommandLayerTwoOp(uint32_t id, uint32_t first, uint32_t second) {
  RecordCommandLine(id, ScriptKindLiteral(ScriptValueKind::kLayerTwoOp),
                    ScriptTwoOpText(first, second));
}
void CKV3UIManager::RecordCommandLayerProp(uint32_t id, uint32_t layerIndex, float value) {
  RecordCommandLine(id, ScriptKindLiteral(ScriptValueKind::kLayerProp),
                    ScriptPropText(layerIndex, value));
}

// The layer index becomes unsigned on the way to the property text: 2 stays 2, while -1 would
// arrive as 4294967295.
void CKV3UIManager::RecordLayerOpacity(int32_t layer, float opacity) {
  RecordCommandLayerProp(kCommandLayerOpacity, static_cast<uint32_t>(layer), opacity);
}
