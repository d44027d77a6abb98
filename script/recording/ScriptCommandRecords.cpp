/*
 * Turns tool, colour and setting changes into the text lines of a recorded script. HandleMessage
 * picks out five messages; while recording, each becomes a line, and a tool property change first
 * goes through EnsureToolRecorded so that the script names the tool it applies to. Tool settings
 * travel in a memory stream to RecordToolPreset, which writes a head line, data lines and an end
 * line. The set behind AddRecordedTool and toolSelectedInRecording_ decide whether full settings,
 * a bare selection line or nothing is needed. InstallRecorders registers objects that refer back
 * to the manager, so RemoveRecorders has to run before the manager goes.
 */
#include <vector>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CAppBase.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptLayerRecorders.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptRealText.h"
#include "script/recording/ScriptToolSink.h"
#include "script/recording/ScriptWriterText.h"

namespace {

constexpr uint32_t kMsgForeColourSet = 0xFF001172u;
// Tested as a bit of featureFlags. When it is set, EnsureToolRecorded writes nothing and
// RecordToolPreset adds the tool to the recorded ones itself.
constexpr uint32_t kToolPresetFeature = 1u;

// Without an application the text is empty, and the lines that use it still keep their
// parentheses.
gCString TableText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

gCString Line(const char16_t* text) { return gCString(text); }

// A data line's text: two tabs (WriteDataLine adds two more), then U+2500 plus each byte.
gCString DataText(const unsigned char* bytes, uint64_t count) {
  // At most a line's 200 bytes: the count fits every size type.
  const size_t n = static_cast<size_t>(count);
  // Filling the whole string with tabs supplies the two leading ones, and the loop overwrites the
  // rest. Byte 0x41 becomes U+2541 and 0xFF becomes U+25FF, so no data byte can turn into a tab or
  // a line break.
  std::u16string units(2 + n, u'\t');
  for (size_t i = 0; i < n; ++i) units[2 + i] = static_cast<char16_t>(0x2500u + bytes[i]);
  gCString text;
  (void)text.AssignN(units.data(), static_cast<int64_t>(units.size()));
  return text;
}

}  // namespace

// Each setter gets a bare pointer while the unique_ptr member keeps the object, so a registration
// is valid only as long as its member is.
void CScriptManager::InstallRecorders() {
  toolSink_ = std::make_unique<ScriptToolSink>(*this);
  SetToolScriptSink(toolSink_.get());
  layerRecorder_ = std::make_unique<ScriptLayerRecorder>(*this);
  SetLayerScriptRecorder(layerRecorder_.get());
  canvasRecorder_ = std::make_unique<ScriptCanvasRecorder>(*this);
  SetCanvasScriptRecorder(canvasRecorder_.get());
  contentRecorder_ = std::make_unique<ScriptContentRecorder>(*this);
  SetContentScriptRecorder(contentRecorder_.get());
  stickerRecorder_ = std::make_unique<ScriptStickerRecorder>(*this);
  SetStickerScriptRecorder(stickerRecorder_.get());
}

void CScriptManager::RemoveRecorders() {
  // A later manager may have put its own in place; only this one's is taken back.
  if (GetToolScriptSink() == toolSink_.get()) SetToolScriptSink(nullptr);
  if (GetLayerScriptRecorder() == layerRecorder_.get()) SetLayerScriptRecorder(nullptr);
  if (GetCanvasScriptRecorder() == canvasRecorder_.get()) SetCanvasScriptRecorder(nullptr);
  if (GetContentScriptRecorder() == contentRecorder_.get()) SetContentScriptRecorder(nullptr);
  if (GetStickerScriptRecorder() == stickerRecorder_.get()) SetStickerScriptRecorder(nullptr);
  // Freed only after the registrations were cleared above, so none is left pointing at a dead
  // recorder of this manager.
  toolSink_.reset();
  layerRecorder_.reset();
  canvasRecorder_.reset();
  contentRecorder_.reset();
  stickerRecorder_.reset();
}

// Builds a command event with one parameter. Switching auto-clean on, for example, gives the id
// AutoCleanTool, the type flag and the value { true }.
void CScriptManager::RecordCommand(const gCString& id, const gCString& type,
                                   const gCString& value) {
  const gCString line = BeginCommandEvent()
                            .Concat(Line(u"\tCommandID: "))
                            .Concat(id)
                            .Concat(Line(u"\tParamType: "))
                            .Concat(type)
                            .Concat(Line(u"\tValue: { "))
                            .Concat(value)
                            .Concat(Line(u" }"));
  // The block is closed before the line is written, so the command does not land among a stroke's
  // point lines.
  WriteCloseStrokeBlock();
  (void)WriteLine(line);
}

void CScriptManager::WriteDataLine(const gCString& text) {
  WriteCloseStrokeBlock();
  (void)WriteLine(Line(u"\t\t").Concat(text));
}

// Works on the stream's memory from its first byte, whatever the stream's position. Empty or
// absent data writes no lines and still succeeds.
gCStatus CScriptManager::WriteMemoryBinaryData(gCMemFile& stream) {
  const int64_t size = stream.GetSize();
  const unsigned char* data = stream.GetData();
  if (size <= 0 || !data) return kStatusOk;
  const uint64_t length = static_cast<uint64_t>(size);
  for (uint64_t at = 0; at < length; at += kBinaryBytesPerLine) {
    // The last line takes the remainder: 450 bytes at 200 a line give 200, 200 and 50.
    const uint64_t n = length - at < kBinaryBytesPerLine ? length - at : kBinaryBytesPerLine;
    WriteDataLine(DataText(data + at, n));
  }
  return kStatusOk;
}

// Copies the whole stream from its start through a buffer of one line. The caller's position is
// noted first and put back after the last line. A failed rewind or read returns its status at
// once, and lines already written stay.
gCStatus CScriptManager::WriteBinaryData(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  unsigned char buffer[kBinaryBytesPerLine];
  const int64_t kept = stream->Tell();
  gCStatus status = stream->Rewind();
  if (status != kStatusOk) return status;
  const int64_t size = stream->GetLength();
  // A negative length counts as empty instead of wrapping to a huge unsigned value.
  const uint64_t length = size > 0 ? static_cast<uint64_t>(size) : 0;
  for (uint64_t at = 0; at < length; at += kBinaryBytesPerLine) {
    const uint64_t n = length - at < kBinaryBytesPerLine ? length - at : kBinaryBytesPerLine;
    status = stream->ReadBytes(buffer, n);
    if (status != kStatusOk) return status;
    WriteDataLine(DataText(buffer, n));
  }
  return kept >= 0 ? stream->Seek(static_cast<uint64_t>(kept)) : kStatusOk;
}

gCStatus CScriptManager::RecordToolPreset(uint32_t toolId, const gCString& toolName,
                                          gCMemFile& settings) {
  if (header.featureFlags & kToolPresetFeature) (void)AddRecordedTool(toolId);
  // Remembered so that EnsureToolRecorded does not write a selection line for the tool this preset
  // has just selected.
  toolSelectedInRecording_ = toolId;
  const gCString line = BeginCommandEvent()
                            .Concat(Line(u"\tCommandID: ToolPreset\tToolID: "))
                            .Concat(gCString::FromUInt(toolId))
                            .Concat(Line(u" ("))
                            .Concat(toolName)
                            .Concat(Line(u")\tTool Data: {"));
  WriteCloseStrokeBlock();
  (void)WriteLine(line);
  const gCStatus status = WriteMemoryBinaryData(settings);
  if (status != kStatusOk) return status;
  WriteCloseStrokeBlock();
  (void)WriteLine(Line(u"    }    // End of tool preset binary data."));
  return kStatusOk;
}

gCStatus CScriptManager::RecordSetToolProperty(uint32_t propertyId, float value) {
  // Both forms below share this tail; its closing brace matches the opening one that each puts in
  // front.
  const gCString property = gCString::FromHex(propertyId)
                                .Concat(Line(u" ("))
                                .Concat(TableText(propertyId))
                                .Concat(Line(u"), "))
                                .Concat(FormatScriptReal(value))
                                .Concat(Line(u" }"));
  // Inside a stroke the change stays between its point lines: the stroke goes on.
  if (!strokeBlockClosed_)
    return WriteStrokeLine(
        Line(u"\t").Concat(StrokeWaitText()).Concat(Line(u"\tToolProp\t{ ")).Concat(property));
  // The stroke block is already closed on this path, so the line goes out without
  // WriteCloseStrokeBlock.
  return WriteLine(
      BeginCommandEvent()
          .Concat(Line(u"\tCommandID: SetToolProperty\tParamType: ToolProp\tValue: { "))
          .Concat(property));
}

void CScriptManager::NoteToolSelected(uint32_t toolId) {
  // EnsureToolRecorded compares against this id, so selections made outside a recording must not
  // change it.
  if (state_ == kScriptRecordingOn) toolSelectedInRecording_ = toolId;
}

// Makes sure the script holds the tool's settings and has it selected before a line that depends
// on it. A null tool is ignored.
void CScriptManager::EnsureToolRecorded(CToolBase* tool) {
  if ((header.featureFlags & kToolPresetFeature) != 0 || !tool) return;
  const uint32_t id = tool->GetToolId();
  // Adding the id doubles as the test: a duplicate means the settings were handled earlier in this
  // recording.
  if (AddRecordedTool(id) == kStatusDuplicateKey) {
    // Back to a tool whose settings were written: the line without them selects it, or the
    // stroke would be played with whichever tool was recorded last.
    if (id != toolSelectedInRecording_) {
      toolSelectedInRecording_ = id;
      WriteCloseStrokeBlock();
      (void)WriteLine(BeginCommandEvent()
                          .Concat(Line(u"\tCommandID: ToolPreset\tToolID: "))
                          .Concat(gCString::FromUInt(id))
                          .Concat(Line(u" ("))
                          .Concat(TableText(id))
                          .Concat(Line(u")")));
    }
    return;
  }
  gCMemFile settings;
  // The eraser's settings go in once, ahead of the first tool that needs recording. If the tool is
  // the eraser itself, its id was added just above, so this add does not succeed and the settings
  // are written only at the end.
  if (AddRecordedTool(kToolEraser) == kStatusOk) {
    FindToolRequest request;
    request.toolId = static_cast<int32_t>(kToolEraser);
    (void)CScriptRuntime::ForwardToEngineNoFlag(engine_msg::kFindTool, 0,
                                                scriptmsg::Param(&request));
    if (auto* eraser = static_cast<CToolBase*>(request.tool)) {
      if (eraser->WriteSettings(&settings) == kStatusOk)
        (void)RecordToolPreset(kToolEraser, TableText(kToolEraser), settings);
    }
    (void)settings.SetLength(0);
    (void)settings.Rewind();
  }
  // Written last, so that this tool and not the eraser is the one left selected. The stream was
  // emptied above to keep the eraser's bytes out of this preset.
  if (tool->WriteSettings(&settings) == kStatusOk)
    (void)RecordToolPreset(id, TableText(id), settings);
}

// b is the address of a value whose type depends on id, and a is compared with SelfParam to
// recognise the manager's own messages. Watched messages are answered with 0 here and do not reach
// the base handler.
int64_t CScriptManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const bool watched = id == kMsgForeColourSet || id == engine_msg::kMetallic ||
                       id == engine_msg::kToolWeight || id == engine_msg::kAutoClean ||
                       id == engine_msg::kToolPropertyChange;
  if (!watched) return CScriptRuntime::HandleMessage(id, a, b, flag);
  if (flag == 0 || b == 0) return 0;
  if (state_ != kScriptRecordingOn) {
    // Playback reads these back; what the manager sends itself is not the user's.
    if (a == SelfParam()) return 0;
    // Only the colour and the metallic value are kept; the other three watched messages leave
    // nothing behind outside a recording.
    if (id == kMsgForeColourSet) keptColour = *reinterpret_cast<const CColourValue*>(b);
    if (id == engine_msg::kMetallic) keptMetallic = *reinterpret_cast<const float*>(b);
    return 0;
  }
  switch (id) {
    case kMsgForeColourSet:
      RecordCommand(Line(u"SetForeColour"), Line(u"Pixel"),
                    gCString::FromHex(PackColour(*reinterpret_cast<const CColourValue*>(b))));
      break;
    case engine_msg::kMetallic:
      RecordCommand(Line(u"SetMetallicValue"), Line(u"real"),
                    FormatScriptReal(*reinterpret_cast<const float*>(b)));
      break;
    case engine_msg::kToolWeight:
      RecordCommand(Line(u"SetToolWeight"), Line(u"real"),
                    FormatScriptReal(*reinterpret_cast<const float*>(b)));
      break;
    case engine_msg::kAutoClean:
      RecordCommand(Line(u"AutoCleanTool"), Line(u"flag"),
                    Line(*reinterpret_cast<const uint32_t*>(b) != 0 ? u"true" : u"false"));
      break;
    // The filter at the top leaves only kToolPropertyChange for this case.
    default: {
      CToolBase* tool = nullptr;
      (void)CScriptRuntime::ForwardToEngineNoFlag(engine_msg::kCurrentTool, 0,
                                                  scriptmsg::Param(&tool));
      // Has to come before the property line, which carries no tool id and so relies on the tool
      // selected by then.
      EnsureToolRecorded(tool);
      const auto* record = reinterpret_cast<const ToolPropertyRecord*>(b);
      (void)RecordSetToolProperty(record->id, record->value);
      break;
    }
  }
  return 0;
}
