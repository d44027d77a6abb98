#pragma once
// The library targets' program: a headless application whose string table holds the library
// files' header texts, and an interface host that keeps no error boxes.
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CApp.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/Backend.h"
#include "platform/headless/HeadlessBackend.h"

class FuzzLibraryApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  gCStatus TickOnce() override { return kStatusOk; }
};

class QuietUiHost final : public UiHost {
 public:
  void ShowErrorMessage(gCStatus, const gCString&) override {}
};

// Made once per process; the texts are those the tests use.
inline void UseFuzzLibraryProgram() {
  static plat::HeadlessBackend backend;
  static QuietUiHost host;
  static std::unique_ptr<FuzzLibraryApp> app = [] {
    plat::SetActiveBackend(&backend);
    SetUiHost(&host);
    auto made = std::make_unique<FuzzLibraryApp>();
    const struct {
      uint32_t id;
      const char16_t* text;
    } texts[] = {{281, u"Kolvane Swatches"},
                 {266, u"Kolvane Swatch Version "},
                 {267, u"Kolvane Size Preset "},
                 {282, u"Kolvane Canvas Preset"}};
    for (const auto& t : texts) {
      gCMemFile record;
      if (WriteStringRecord(&record, t.id, gCString(), gCString(t.text)) == 0)
        (void)made->GetStringTable().Load(&record, 1);
    }
    return made;
  }();
  (void)app;
}
