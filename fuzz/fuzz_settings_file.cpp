// Reads arbitrary bytes as the user's settings file through the UI manager's reader, with the
// engine-side records handed to the real tool-settings, grid and gradient readers. No input may
// crash, hang or read past its record; whatever is read leaves every setting in its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "FuzzGradientEngine.h"
#include "FuzzSeeds.h"
#include "FuzzSettingsFile.h"
#include "app/CKV3UIManager.h"
#include "app/SettingsRecordOwners.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/PenState.h"

namespace {

// Each input is served as the settings file by the persistency manager that UseFuzzSettings
// builds, and a fresh CKV3UIManager loads its preferences from it. Records that belong to the
// engine go to FuzzOwners, which passes them on to its own tool, grid and gradient manager, so
// that their parsers run too. InRange then judges what was loaded. Before the first input,
// WriteSeeds uses the same owners the other way round and saves preferences to make the seeds. The
// pen values and the UI data managers are shared between inputs, so the target resets what it
// touches there.
class SettingsFuzzTool final : public CToolBase {
 public:
  explicit SettingsFuzzTool(uint32_t id) { toolId_ = id; }
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 100.0f; }
  float GetDabSpacing(float size) override { return size / 10.0f; }
  void SetUpHead() override {}
};

// The owners with one tool, one grid and one gradient manager of their own.
class FuzzOwners final : public SettingsRecordOwners {
 public:
  FuzzOwners() : gradients_(engine_) {}

  gCStatus WriteToolSettings(gCStream& out) override {
    ChunkSizePatch patch;
    // The length of the tool's settings is known only once they are written, so patch carries the
    // open chunk from BeginChunk to EndChunk. After a failed step the chunk is not closed and the
    // first bad status is returned.
    gCStatus status = BeginChunk(&out, 0xFF003082u, &patch);
    if (status == kStatusOk) status = tool_.WriteSettings(&out);
    return status == kStatusOk ? EndChunk(&out, patch) : status;
  }
  gCStatus WriteStylusStates(gCStream&) override { return kStatusOk; }
  gCStatus WriteGrid(gCStream& out) override { return WriteGridSettings(grid_, &out); }
  gCStatus ReadToolSettings(uint32_t toolId, gCStream& payload) override {
    // A record for another tool, say 0xB3, is turned down before a byte of its payload is read;
    // only 0xB2 reaches the tool's parser.
    if (toolId != tool_.GetToolId()) return kStatusKeyNotFound;
    return tool_.ReadSettings(&payload, 1, payload.GetLength());
  }
  gCStatus ReadStylusStates(gCStream&) override { return kStatusOk; }
  gCStatus ReadGrid(gCStream& record) override { return ReadGridSettings(&grid_, &record); }
  gCStatus ReadGradientList(gCStream& payload, int64_t size) override {
    return gradients_.ReadGradientList(&payload, size, 1);
  }
  gCStatus ReadCurrentGradient(gCStream& payload, int64_t size) override {
    return gradients_.ReadCurrentGradient(&payload, size);
  }
  // The texture reader keeps a cache file per texture: left out of a loop of millions.
  gCStatus ReadFillTexture(gCStream&, int64_t) override { return kStatusOk; }

  CGradientManager& Gradients() { return gradients_; }
  CanvasGridSettings& Grid() { return grid_; }

 private:
  // Must stay above gradients_, which is built from it: members are constructed in this order and
  // destroyed in reverse, so the engine outlives the gradient manager.
  QuietGradientEngine engine_;
  CGradientManager gradients_;
  SettingsFuzzTool tool_{0xB2u};
  CanvasGridSettings grid_;
};

void WriteSeeds() {
  CKV3UIManager manager;
  auto owners = std::make_unique<FuzzOwners>();
  owners->Grid().visible = 1;
  owners->Grid().cellSize = 24;
  // The unique_ptr is moved into the manager on the next line; this plain pointer still reaches
  // the gradients below, as long as manager holds the owners.
  FuzzOwners* kept = owners.get();
  manager.SetSettingsOwners(std::move(owners));
  manager.SetExportQuality(0.9f);
  const std::string path = FuzzSettingsPath() + ".seed";
  gCString text;
  if (text.AssignUtf8(path.c_str()) != kStatusOk) return;
  if (manager.SavePreferences(text, 0) != kStatusOk) return;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  WriteFuzzSeed("settings-partial", bytes);
  // FuzzOwners overrides no writer for gradients, so their records come straight from the gradient
  // manager and are appended to the saved bytes as a second seed.
  gCMemFile gradients;
  (void)kept->Gradients().WriteCurrentGradient(&gradients);
  (void)kept->Gradients().WriteGradientList(&gradients);
  std::vector<uint8_t> withGradients = bytes;
  const std::vector<uint8_t> more = MemBytes(gradients);
  withGradients.insert(withGradients.end(), more.begin(), more.end());
  WriteFuzzSeed("settings-gradients", withGradients);
  (void)std::remove(path.c_str());  // a seed file left behind is harmless
}

bool InRange(const CKV3UIManager& manager) {
  const UiManagerSettings& s = manager.Settings();
  const float bias = PenValues().curveBias;
  // The top byte of the colour must be 0xFF: 0xFF336699 passes, 0x80336699 does not. A NaN bias
  // fails too, since each comparison with NaN is false.
  return s.pickerMode <= 6 && s.precisePickerMode <= 6 && (s.accentColour >> 24) == 0xFFu &&
         s.interfaceSounds <= 1 && s.transitions <= 1 && bias >= 0.0f && bias <= 1.0f &&
         std::isfinite(manager.GetExportQuality());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gCHeadlessMessageBoxes boxes;
  // Runs once, left to right: the message box host is in place before WriteSeeds creates its
  // manager.
  static const bool seeded = (SetMessageBoxHost(&boxes), WriteSeeds(), true);
  (void)seeded;
  std::unique_ptr<CKV3PersistencyManager> persistency = UseFuzzSettings(data, size);
  if (!persistency) return 0;
  CKV3UIManager manager;
  manager.SetSettingsOwners(std::make_unique<FuzzOwners>());
  // The bias outlives an input, so without this reset a value loaded by an earlier input could
  // decide the check for this one.
  PenValues().curveBias = 0.5f;
  (void)manager.LoadPreferences(gCString());
  if (!InRange(manager)) __builtin_trap();
  boxes.Clear();
  // persistency is destroyed on return, so the shared managers must let go of it first or they
  // would keep a dangling pointer.
  GetUiDataManagers().SetPersistency(nullptr);
  return 0;
}
