/*
 * Answers the engine's requests when no application host is installed, and holds the pointer that
 * decides which host is asked. GetEngineHost looks at that pointer on each call, so a host set
 * later takes over at once and null brings back the built-in one. Most answers here are fixed
 * statuses or nulls; temporary naming does real work, joining a folder, a prefix and counter
 * letters until a name is free.
 */
#include "engine/backbone/core/EngineHost.h"

#include <cstdlib>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/gradients/GradientEngine.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CTimer.h"

namespace {

EngineHost* gInstalled = nullptr;

// Letters that cannot be mistaken for one another in a name: no I, O, 0 or 1.
constexpr char16_t kNameLetters[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int32_t kNameTries = 100;

uint32_t& TempNameCounter() {
  // Seeded from the clock on the first call only; later calls continue the same count.
  static uint32_t counter = GetMilliseconds() * 97u;
  return counter;
}

gCString TempFolderText() {
  gCString folder;
  const char* tmp = ::getenv("TMPDIR");
  // An empty or relative TMPDIR also falls back to /tmp.
  if (tmp == nullptr || tmp[0] != '/') tmp = "/tmp";
  (void)folder.AssignUtf8(tmp);  // on exhaustion the name below fails to resolve
  if (folder.CharAt(folder.GetLength() - 1) != u'/') folder = folder.Concat(gCString(u"/"));
  return folder;
}

}  // namespace

void EngineHost::ShowErrorMessage(gCStatus code, const gCString& text) { ReportError(code, text); }

gCStatus EngineHost::MakeTempFileName(gCFRef* out, const gCString& prefix) {
  if (out == nullptr) return kStatusBadParameter;
  const gCString folder = TempFolderText();
  for (int32_t attempt = 0; attempt < kNameTries; ++attempt) {
    uint32_t bits = TempNameCounter()++;
    char16_t letters[7] = {};
    for (int32_t i = 0; i < 6; ++i) {
      // The alphabet has 32 letters, so each takes five bits, lowest first: counter 33 gives
      // "BBAAAA". The seventh element stays zero and ends the string.
      letters[i] = kNameLetters[bits & 31u];
      bits >>= 5;
    }
    const gCString path = folder.Concat(prefix)
                              .Concat(gCString(u"_"))
                              .Concat(gCString(letters))
                              .Concat(gCString(u".tmp"));
    gCFRef candidate(path);
    if (!candidate.Exists()) {
      *out = candidate;
      return kStatusOk;
    }
  }
  // The caller's reference is left unchanged here.
  return kStatusNotWritten;
}

gCStatus EngineHost::GetToolPreset(uint32_t, gCString* category, gCString* item) {
  // Either output may be null; those given are emptied before the failure is returned.
  if (category) *category = gCString();
  if (item) *item = gCString();
  return kStatusResourceNotFound;
}

gCStatus EngineHost::GetUserDataFolder(gCFolderRef*) { return kStatusCreateFailed; }
gCStatus EngineHost::GetLocationFolder(uint32_t, gCFolderRef*) { return kStatusCreateFailed; }
gCStatus EngineHost::GetDefaultFolder(uint32_t, gCFolderRef*, uint32_t) {
  return kStatusCreateFailed;
}
gCStatus EngineHost::ShowFileDialog(uint32_t, uint32_t, gCFRef*, const gCString&) {
  return kStatusHandled;
}
// These three report success without touching the stream, so its position does not move.
gCStatus EngineHost::ReadSwatches(gCStream*) { return kStatusOk; }
gCStatus EngineHost::WriteToolboxObjects(gCStream*) { return kStatusOk; }
gCStatus EngineHost::ReadToolboxObjects(gCStream*) { return kStatusOk; }

// Defined here because destroying a unique_ptr needs the complete type, which the header only
// declares.
std::unique_ptr<GradientLibrary> EngineHost::MakeGradientLibrary() { return nullptr; }

std::unique_ptr<EngineScriptManager> EngineHost::MakeScriptManager() { return nullptr; }
std::unique_ptr<EngineUpdateClient> EngineHost::MakeUpdateClient() { return nullptr; }
std::unique_ptr<EngineStickers> EngineHost::MakeStickerManager() { return nullptr; }
std::unique_ptr<EngineFilterPlugins> EngineHost::MakeFilterPluginManager() { return nullptr; }

EngineHost* DefaultEngineHost() {
  static EngineHost host;
  return &host;
}

// The pointer is borrowed: the host must outlive its installation.
void SetEngineHost(EngineHost* host) { gInstalled = host; }

EngineHost* GetEngineHost() { return gInstalled != nullptr ? gInstalled : DefaultEngineHost(); }
