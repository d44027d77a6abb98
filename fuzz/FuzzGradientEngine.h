/*
 * Answers most engine calls with fixed results, so that code under test runs without dialogs,
 * folders or a gradient library; only the temporary file names are really built.
 */
#pragma once
// The engine the gradient fuzz targets give their managers: no interface, no recording, cache
// files named in the temporary folder.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backbone/gradients/GradientEngine.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"

class QuietGradientEngine final : public GradientEngine {
 public:
  GradientColours GetColours() override { return GradientColours{{1, 0, 0}, {0, 0, 1}}; }
  int64_t ForwardToEngine(uint32_t, uint64_t, uint64_t) override { return 0; }
  // Fails without touching the output reference, as does GetDefaultFolder.
  gCStatus GetLocationFolder(uint32_t, gCFolderRef*) override { return kStatusCreateFailed; }
  gCStatus GetDefaultFolder(uint32_t, gCFolderRef*, uint32_t) override {
    return kStatusCreateFailed;
  }
  gCStatus ShowOpenDialog(uint32_t, gCFRef*) override { return kStatusHandled; }
  std::unique_ptr<GradientLibrary> MakeLibrary() override { return nullptr; }
  uint32_t IsScriptRecording() override { return 0; }
  gCStatus RecordCurrentGradient(const CGradientDef&) override { return kStatusOk; }
  gCStatus RecordCurrentFillTexture(const TextureFillDef&) override { return kStatusOk; }
  // TMPDIR counts only as an absolute path; unset, empty or relative, it gives way to /tmp. The
  // process id separates parallel runs and the counter separates calls: prefix "a" in process 42
  // first yields /tmp/a_fuzz42_1.tmp.
  gCStatus MakeTempFileName(gCFRef* out, const gCString& prefix) override {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder == '/' ? folder : "/tmp") + "/" +
                       prefix.ToUtf8().CStr() + "_fuzz" + std::to_string(::getpid()) + "_" +
                       std::to_string(++counter_) + ".tmp";
    gCString text;
    if (text.AssignUtf8(name.c_str()) != kStatusOk) return kStatusNoMemory;
    return out->SetPath(text);
  }

 private:
  uint64_t counter_ = 0;
};
