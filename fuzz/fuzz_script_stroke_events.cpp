// Any bytes as the events of a script (after a fixed opening) played by the manager: stroke
// events, their header blocks, point and tool-property lines are read into the playback stroke
// record, whose samples the stroke player here only checks. No input may crash, leak or hang,
// nor put a sample outside what the reader promises (clamped pressure, tilt, rotation).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FuzzSeeds.h"
#include "ScriptManagerFuzz.h"
#include "engine/tools/base/CStrokeRecord.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCMessageBox.h"

namespace {

class CheckingPlayer final : public CScriptManager {
 public:
  gCStatus PlayStrokeSample(uint32_t) override {
    const PenState& pen = playbackStroke.down.pen;
    for (const float v : {pen.pressure, pen.tilt, pen.azimuth, pen.twist, pen.tangentPressure})
      if (!(v >= 0.0f && v <= 1.0f)) std::abort();
    if (playbackStroke.stepWindow.Count() > 20) std::abort();
    return kStatusOk;
  }
};

std::vector<uint8_t> Utf16File(const std::u16string& text) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

const std::u16string kOpening = u"<Events>\r\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)scriptfuzz::Folder();
  // Seeds: what the recorder writes for a stroke with a tool property inside it.
  CScriptManager manager;
  if (manager.WriteScriptHeader(0) != kStatusOk) return 0;
  CStrokeRecord record;
  CToolBase::ResetStrokeRecord(&record);
  record.down.pen.x = 12.5f;
  record.down.pen.y = 40.0f;
  record.down.pen.pressure = 0.5f;
  for (int i = 0; i < 3; ++i) {
    StrokeSample s;
    s.pen.x = static_cast<float>(i);
    (void)record.stepWindow.Add(s);
  }
  record.random[0] = 5;
  record.random[1] = 0;
  (void)manager.RecordStroke(record);
  PenState pen = record.down.pen;
  for (int i = 1; i < 4; ++i) {
    pen.x += 1.25f;
    pen.pressure = 0.25f * static_cast<float>(i);
    (void)manager.RecordStrokeHeader(pen, i == 2 ? 1u : 0u, nullptr);
    if (i == 2) (void)manager.RecordSetToolProperty(0xB2D05F5Eu, 0.125f);
  }
  (void)manager.EndStrokeAtPenUp(pen, nullptr);
  if (gCStream* out = manager.GetOutputStream()) (void)out->Flush();
  const std::vector<uint8_t> file =
      scriptfuzz::ReadFileBytes(std::string(manager.GetRecordingPath().ToUtf8().CStr()));
  // The events after the opening the target puts in front of every input.
  const std::vector<uint8_t> opening = Utf16File(kOpening);
  const auto found = std::search(file.begin(), file.end(), opening.begin() + 2, opening.end());
  if (found != file.end())
    WriteFuzzSeed("stroke.txt",
                  std::vector<uint8_t>(found + static_cast<long>(opening.size() - 2), file.end()));
  HeadlessMessageBoxes().Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = scriptfuzz::Folder() + "/events.ksr";
  std::vector<uint8_t> bytes = Utf16File(kOpening);
  bytes.insert(bytes.end(), data, data + size);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  {
    CheckingPlayer player;
    gCString text;
    (void)text.AssignUtf8(path.c_str());
    if (player.OpenForPlayback(&text) == kStatusOk && player.StartPlayback(0) == kStatusOk) {
      for (int step = 0; step < 2000 && player.GetState() == kScriptPlaying; ++step)
        if (player.Tick() != kStatusOk) break;
    }
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}
