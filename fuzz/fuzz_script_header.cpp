// Any bytes as a script file opened for playback: the header and its binary data are read and
// the file rewound. No input may crash, leak or hang, and none may leave the manager anything
// but idle or loaded.
#include <cstdio>
#include <cstdlib>

#include "FuzzSeeds.h"
#include "ScriptManagerFuzz.h"
#include "framework/core/gCMessageBox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& folder = scriptfuzz::Folder();
  scriptfuzz::SaveHost host;
  SetScriptInterfaceHost(&host);
  for (const bool paused : {false, true}) {
    CScriptManager manager;
    host.target = folder + (paused ? "/seed-b.ksr" : "/seed-a.ksr");
    scriptfuzz::RecordSample(manager, paused);
    if (manager.Stop() == kStatusOk)
      WriteFuzzSeed(paused ? "saved-paused.ksr" : "saved.ksr",
                    scriptfuzz::ReadFileBytes(host.target));
    std::remove(host.target.c_str());
  }
  SetScriptInterfaceHost(nullptr);
  HeadlessMessageBoxes().Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = scriptfuzz::Folder() + "/input.ksr";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  {
    CScriptManager manager;
    gCString text;
    (void)text.AssignUtf8(path.c_str());
    (void)manager.OpenForPlayback(&text);
    const uint32_t state = manager.GetState();
    if (state != 0 && state != 5) std::abort();
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}
