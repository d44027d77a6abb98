/*
 * Gives the painting file tests an engine to save from and open into, plus helpers that take the
 * saved bytes apart. The fake engine answers the document code's calls from public fields, so a
 * test sets those fields first, runs a save or a read, and then looks at the recorded messages,
 * reads and reports. Its canvas, project info and colours are real objects, which lets saved
 * values travel through a file and back. The byte helpers walk records by their 12-byte headers,
 * so a test can cut, patch or reorder them without the reader under test.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileWriter.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageCodecRegistry.h"

namespace ptgtest {

using Bytes = std::vector<uint8_t>;

// A message as it was received, reduced to its number and first argument; the second argument is a
// pointer for several messages and is not kept.
struct Sent {
  uint32_t id;
  uint64_t a;
};

// One ReadOwned call. The payload is a copy, since the stream is gone after the read, and
// loadScale is the value in force at the moment of the call.
struct OwnedRead {
  PaintingOwner owner;
  uint32_t tag;
  int64_t size;
  Bytes payload;
  float loadScale;
};

inline constexpr uint32_t kMarkerTag = 0xFF00ABCD;

// An engine with a real canvas and brush tools; the owners above it write marker records and
// note what they are given to read.
class FakeDocumentEngine : public PaintingDocumentEngine {
 public:
  explicit FakeDocumentEngine(int32_t width = 120, int32_t height = 90, bool tools = true) {
    InstallImageCodecs();
    // The codec registry outlives a single engine, so the codecs are enumerated only while it is
    // still empty; tests build several engines in one process.
    if (EncoderTypes().Count() == 0) {
      EXPECT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
    // The canvas is initialised first and then sized from info, so width and height must be in
    // info before SetUp.
    EXPECT_EQ(canvas.Init(), kStatusOk);
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    EXPECT_EQ(canvas.SetUp(&info), kStatusOk);
    if (tools) {
      RegisterBrushTools();
      for (uint32_t id : {4900u, 4901u, 4902u}) {
        CToolBase* tool = nullptr;
        // A tool that cannot be made is left out instead of failing the constructor, so toolList
        // may be shorter than the list of numbers.
        if (MakeTool(id, &tool) == kStatusOk) toolList.emplace_back(tool);
      }
    }
  }

  CCanvas* GetCanvas() override { return &canvas; }
  CProjectInfo* GetProjectInfo() override { return &info; }
  ColourState* GetColourState() override { return &colours; }
  int64_t EngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // Recorded before any handling, so a message that is refused below still shows up in sent.
    sent.push_back({id, a});
    if (id == kMsgNewPainting) {
      // The refusal comes before the count and the canvas set-up, so a refused painting leaves
      // newPaintings and the canvas as they were.
      if (failNewPainting) return failNewPainting;
      ++newPaintings;
      return canvas.SetUp(reinterpret_cast<CProjectInfo*>(b));
    }
    if (id == ptgmsg::kRealBlending) {
      // With flag 0 the value is copied out to b, otherwise it is taken in from b; units below
      // follow the same rule.
      if (flag == 0)
        *reinterpret_cast<uint32_t*>(b) = realBlending;
      else
        realBlending = static_cast<uint32_t>(*reinterpret_cast<int32_t*>(b));
    }
    if (id == ptgmsg::kUnits) {
      if (flag == 0)
        *reinterpret_cast<uint32_t*>(b) = units;
      else
        units = static_cast<uint32_t>(*reinterpret_cast<int32_t*>(b));
    }
    // Metallic and resolution are handled only when being set; asking for them leaves the caller's
    // variable untouched and returns 0.
    if (id == ptgmsg::kMetallic && flag) colours.metallic = *reinterpret_cast<float*>(b);
    if (id == ptgmsg::kResolution && flag) info.resolution = *reinterpret_cast<float*>(b);
    if (id == ptgmsg::kSelectTool) current = FindTool(static_cast<int32_t>(a));
    if (id == ptgmsg::kOpen) return openAnswer;
    if (id == ptgmsg::kPaintingModified) modified = 1;
    return 0;
  }
  int64_t UIMessage(uint32_t id, uint64_t a, uint64_t, int32_t) override {
    ui.push_back({id, a});
    return 0;
  }
  gCString GetText(uint32_t id) override {
    auto it = texts.find(id);
    return it == texts.end() ? gCString() : gCString(it->second.c_str());
  }
  void ReportError(gCStatus status, const gCString& detail) override {
    reports.push_back(status);
    reportText = detail;
  }
  int32_t GetToolCount() override { return static_cast<int32_t>(toolList.size()); }
  // No range check: index has to lie between 0 and GetToolCount() - 1.
  CToolBase* GetTool(int32_t index) override { return toolList[static_cast<size_t>(index)].get(); }
  CToolBase* GetCurrentTool() override { return current; }
  CToolBase* FindTool(int32_t id) override {
    for (auto& t : toolList)
      if (t && static_cast<int32_t>(t->GetToolId()) == id) return t.get();
    return nullptr;
  }
  TracingSettings GetTracing() override { return tracing; }
  uint32_t GetRendererClip() override { return clip; }
  void SetRendererClip(uint32_t v) override { clip = v; }
  uint32_t CountOwned(PaintingOwner owner) override {
    if (owner == PaintingOwner::kReferences) return references;
    if (owner == PaintingOwner::kStencils) return stencils;
    return 0;
  }
  bool HasOwner(PaintingOwner owner) override {
    return owner == PaintingOwner::kToolbox && toolbox;
  }
  // Every owner writes one record tagged as it would be, holding its owner number and index.
  gCStatus WriteOwned(PaintingOwner owner, uint32_t index, gCStream* stream) override {
    // The number tells both owner and index apart for indexes below 100: owner 3 with index 2
    // gives 302.
    const auto n = static_cast<int32_t>(static_cast<uint32_t>(owner) * 100 + index);
    switch (owner) {
      case PaintingOwner::kStickers:
        return WriteChunkInt32(stream, ptgtag::kStickers, n);
      case PaintingOwner::kSymmetry:
        return WriteChunkInt32(stream, ptgtag::kSymmetry, n);
      case PaintingOwner::kReferences:
        return WriteChunkInt32(stream, index % 2 ? ptgtag::kScrap : ptgtag::kReference, n);
      case PaintingOwner::kStencils: {
        // No tag is written here, only the 8-byte size, which is 4 for the one int32, and then the
        // value. The toolbox below writes the bare value without tag or size.
        gCStatus status = stream->WriteInt64(4);
        return status != 0 ? status : stream->WriteInt32(n);
      }
      case PaintingOwner::kToolbox:
        return stream->WriteInt32(n);
      case PaintingOwner::kScript:
        return WriteChunkInt32(stream, ptgtag::kScript, n);
      default:
        return WriteChunkInt32(stream, kMarkerTag, n);
    }
  }
  gCStatus ReadOwned(PaintingOwner owner, uint32_t tag, gCStream* payload, int64_t size) override {
    OwnedRead r{owner, tag, size, Bytes(static_cast<size_t>(size)),
                GetProjectReadState().loadScale};
    // An empty record is noted without touching the stream. For others the whole payload is read,
    // leaving the stream at the end of the record.
    if (size > 0) {
      EXPECT_EQ(payload->ReadBytes(r.payload.data(), r.payload.size()), kStatusOk);
    }
    reads.push_back(r);
    // The read is noted first, so a test that makes the owner fail through ownedReadAnswer still
    // sees what was offered.
    return ownedReadAnswer;
  }
  uint32_t CountPresetCollections() override { return static_cast<uint32_t>(presets.size()); }
  PresetChoice GetPresetChoice(uint32_t i) override { return presets[i]; }
  gCStatus SelectPreset(const PresetChoice& choice) override {
    selected.push_back(choice);
    return kStatusOk;
  }
  uint32_t GetScriptState() override { return scriptState; }
  void ResetScript() override { ++scriptResets; }
  void SetModified(uint32_t v) override { modified = v; }
  void AddRecentFile(const gCString& path) override { recent.push_back(path); }
  gCStatus AskSavePath(uint32_t, gCString* path) override {
    // The path is filled in only when the dialog succeeds; on a cancel or an error the caller's
    // path stays as it was.
    if (dialogAnswer == 0) *path = dialogPath;
    return dialogAnswer;
  }
  uint32_t GetGenerationCount() override { return generations; }
  gCString GetUserDataFolder() override { return dataFolder; }
  gCString GetLanguageName() override { return language; }
  uint32_t IsUpdateChecking() override { return checking; }
  void SetUpdatePolling(uint32_t v) override { polling = v; }
  gCStatus StartUpdateCheck(const gCString& request) override {
    updateRequest = request;
    return kStatusOk;
  }

  bool Sent(uint32_t id) const {
    for (const auto& s : sent)
      if (s.id == id) return true;
    return false;
  }

  CCanvas canvas;
  CProjectInfo info;
  ColourState colours;
  std::vector<std::unique_ptr<CToolBase>> toolList;
  CToolBase* current = nullptr;
  // The type is written with its namespace because the member function Sent hides the plain name
  // inside this class.
  std::vector<ptgtest::Sent> sent;
  std::vector<ptgtest::Sent> ui;
  std::vector<OwnedRead> reads;
  std::vector<PresetChoice> presets;
  std::vector<PresetChoice> selected;
  std::vector<gCStatus> reports;
  std::vector<gCString> recent;
  gCString reportText;
  std::map<uint32_t, std::u16string> texts;
  TracingSettings tracing;
  gCStatus failNewPainting = kStatusOk;
  gCStatus ownedReadAnswer = kStatusOk;
  gCStatus dialogAnswer = kStatusCancelled;
  int64_t openAnswer = 0;
  gCString dialogPath;
  gCString dataFolder;
  gCString language;
  gCString updateRequest;
  uint32_t realBlending = 0;
  uint32_t units = 0;
  uint32_t clip = 0;
  uint32_t references = 0;
  uint32_t stencils = 0;
  bool toolbox = false;
  uint32_t scriptState = 0;
  uint32_t scriptResets = 0;
  // Starts as modified, so a test can see a save or an open clear it.
  uint32_t modified = 1;
  uint32_t generations = 0;
  uint32_t checking = 0;
  uint32_t polling = 0;
  int32_t newPaintings = 0;
};

// The painting written into memory.
inline Bytes Save(FakeDocumentEngine& engine, uint32_t content) {
  gCMemFile out;
  EXPECT_EQ(SaveProjectFile(engine, &engine.canvas, &engine.info, &out, content), kStatusOk);
  // The bytes belong to the memory file, so they are copied out before it is destroyed on return.
  // A failed save marks the test as failed but still returns what was written up to then.
  const unsigned char* data = out.GetData();
  return Bytes(data, data + out.GetSize());
}

// A record is a 4-byte tag, an 8-byte size and then the payload. The payload starts at at + 12,
// and the next record at at + 12 + size.
struct Record {
  uint32_t tag;
  int64_t size;
  size_t at;  // where the header starts
};

// The top-level records after the header lines and the version.
inline std::vector<Record> Records(const Bytes& file) {
  size_t at = 0;
  // The step forward happens after the newline is counted, so the loop ends on the byte just past
  // the second newline; the 4 added next skip the version.
  for (int lines = 0; lines < 2 && at < file.size(); ++at)
    if (file[at] == '\n') ++lines;
  at += 4;
  std::vector<Record> out;
  // Fewer than 12 bytes left cannot hold a header and end the walk.
  while (at + 12 <= file.size()) {
    uint32_t tag = 0;
    int64_t size = 0;
    std::memcpy(&tag, &file[at], 4);
    std::memcpy(&size, &file[at + 4], 8);
    out.push_back({tag, size, at});
    // A record with a negative size or one running past the file is still listed, but nothing
    // after it can be located. The sign is tested first because the cast would turn a negative
    // size into a huge one; the subtraction cannot wrap, since the loop has made sure of the 12
    // bytes.
    if (size < 0 || static_cast<uint64_t>(size) > file.size() - at - 12) break;
    at += 12 + static_cast<size_t>(size);
  }
  return out;
}

// The records directly inside a record's payload, up to one whose size runs past it.
inline std::vector<Record> Inside(const Bytes& file, const Record& outer) {
  std::vector<Record> out;
  size_t at = outer.at + 12;
  // The outer record has to lie wholly inside the file, as only its own size bounds the reads
  // below.
  const size_t end = outer.at + 12 + static_cast<size_t>(outer.size);
  while (at + 12 <= end) {
    Record r{0, 0, at};
    std::memcpy(&r.tag, &file[at], 4);
    std::memcpy(&r.size, &file[at + 4], 8);
    out.push_back(r);
    if (r.size < 0 || static_cast<size_t>(r.size) > end - at - 12) break;
    at += 12 + static_cast<size_t>(r.size);
  }
  return out;
}

// The tags in file order, for comparing which records were written and in what sequence.
inline std::vector<uint32_t> Tags(const Bytes& file) {
  std::vector<uint32_t> tags;
  for (const Record& r : Records(file)) tags.push_back(r.tag);
  return tags;
}

// Writing leaves the position at the end, so the file is rewound before a reader gets it. The same
// pointer is returned for convenience; the caller keeps ownership.
inline gCMemFile* MemoryOf(const Bytes& bytes, gCMemFile* file) {
  EXPECT_EQ(file->WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  EXPECT_EQ(file->Rewind(), kStatusOk);
  return file;
}

}  // namespace ptgtest
