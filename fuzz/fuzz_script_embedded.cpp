// Any bytes as the payload of a painting's recording record, restored and resumed as opening
// the painting does, then discarded. No input may crash, leak or hang; a restore that fails
// leaves nothing to resume and no file behind.
#include <cstdlib>
#include <filesystem>

#include "FuzzSeeds.h"
#include "ScriptManagerFuzz.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMessageBox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)scriptfuzz::Folder();
  for (const bool paused : {false, true}) {
    CScriptManager manager;
    scriptfuzz::RecordSample(manager, paused);
    gCMemFile stream;
    if (manager.SaveToPainting(&stream) == kStatusOk && stream.GetSize() > 12) {
      const unsigned char* bytes = stream.GetData();
      // The payload after the record's own tag and size.
      WriteFuzzSeed(paused ? "embedded-paused" : "embedded",
                    std::vector<uint8_t>(bytes + kChunkHeaderSize, bytes + stream.GetSize()));
    }
    (void)manager.CloseScript();
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemBlock block;
  if (size && !block.SetSize(size, 0)) return 0;
  for (size_t i = 0; i < size; ++i) block.GetData()[i] = data[i];
  gCMemFile stream(&block);
  {
    CScriptManager manager;
    const gCStatus restored = manager.ReadFromPainting(&stream, static_cast<int64_t>(size));
    if (restored != kStatusOk && !manager.GetRecordingPath().IsEmpty()) std::abort();
    (void)manager.ResumeRecording();
    (void)manager.CloseScript();
  }
  if (!std::filesystem::is_empty(scriptfuzz::Folder())) std::abort();
  HeadlessMessageBoxes().Clear();
  return 0;
}
