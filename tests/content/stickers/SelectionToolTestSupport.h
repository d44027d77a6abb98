/*
 * Binds a selection tool to a real canvas for tests and gives helpers that observe or steer the
 * global state around it. A test builds a ToolStand, may add a ScopedRecorder or ScopedThreads,
 * drives the tool, then reads the mask through the stand or through a separate Scratch. The
 * recorder, the outline host and the worker settings are shared by the whole process, so the
 * destructors here matter: a setting left behind would reach the next test.
 */
#pragma once
// The selection tool on a real canvas (seltest::Painting), with a recording script recorder,
// the threading switch for a scope and a scratch of the mask's size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SelectionTestSupport.h"
#include "content/stickers/selection/SelectionShapes.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace seltooltest {

// What a recording script recorder saw, one line a command.
class RecordingRecorder final : public ContentScriptRecorder {
 public:
  uint32_t State() override { return recording; }
  void RecordSelectionQuad(const FPoint corners[4], uint32_t mode) override {
    lines.push_back("quad " + std::to_string(mode));
    for (int i = 0; i < 4; ++i) quad[i] = corners[i];
  }
  void RecordSelectionEllipse(const FPoint& c, float l, float s, float r, uint32_t mode) override {
    lines.push_back("ellipse " + std::to_string(mode));
    centre = c;
    longRadius = l;
    shortRadius = s;
    rotation = r;
  }
  void RecordSelectionPolygon(const gCArray<FPoint>& points, uint32_t mode) override {
    lines.push_back("polygon " + std::to_string(mode));
    polygon.assign(points.begin(), points.end());
  }
  void RecordSelectionMagicWand(const FPoint& p, uint32_t mode) override {
    lines.push_back("wand " + std::to_string(mode));
    wand = p;
  }
  void RecordSelectionPan(const FPoint& offset) override {
    lines.push_back("pan");
    pan = offset;
  }
  uint32_t recording = 1;
  std::vector<std::string> lines;
  FPoint quad[4];
  FPoint centre, wand, pan;
  float longRadius = 0, shortRadius = 0, rotation = 0;
  std::vector<FPoint> polygon;
};

// The destructor installs null, not the recorder that was there before, so nested guards do not
// bring the outer recorder back.
class ScopedRecorder {
 public:
  explicit ScopedRecorder(ContentScriptRecorder* r) { SetContentScriptRecorder(r); }
  ~ScopedRecorder() { SetContentScriptRecorder(nullptr); }
  ScopedRecorder(const ScopedRecorder&) = delete;
  ScopedRecorder& operator=(const ScopedRecorder&) = delete;
};

// Both old settings are read in the initialiser list, before the body changes either, so nested
// scopes unwind to the right values.
class ScopedThreads {
 public:
  ScopedThreads(uint32_t on, int32_t workers)
      : on_(WorkerJob::Threading()), workers_(WorkerJob::WorkerCount()) {
    WorkerJob::SetThreading(on);
    WorkerJob::SetWorkerCount(workers);
  }
  ~ScopedThreads() {
    WorkerJob::SetThreading(on_);
    WorkerJob::SetWorkerCount(workers_);
  }
  ScopedThreads(const ScopedThreads&) = delete;
  ScopedThreads& operator=(const ScopedThreads&) = delete;

 private:
  uint32_t on_;
  int32_t workers_;
};

// A painting with the tool working on its canvas; the outline and recorder as at start.
struct ToolStand {
  ToolStand(int32_t w, int32_t h, int32_t viewW = 64, int32_t viewH = 48,
            const std::string& types = "p")
      : p(w, h, viewW, viewH, types) {
    EXPECT_EQ(tool.Initialise(), kStatusOk);
    EXPECT_EQ(tool.ResetToDefaults(), kStatusOk);
    tool.SetHomeCanvas(&p.canvas);
    GetSelectionOutlineHost()->ClearOutline(0);
  }
  // The tool is declared after p and so is destroyed before it; the canvas must drop its tool
  // pointer here, while both still exist.
  ~ToolStand() {
    GetSelectionOutlineHost()->ClearOutline(0);
    p.canvas.SetCurrentTool(nullptr);
  }
  // Keeps the upper byte of the 16-bit mask value: 65535 gives 255 and 49151 gives 191.
  uint8_t M(int32_t x, int32_t y) { return static_cast<uint8_t>(p.At(x, y) >> 8); }
  std::vector<uint8_t> Upper() {
    std::vector<uint8_t> out;
    for (uint16_t v : p.Values()) out.push_back(static_cast<uint8_t>(v >> 8));
    return out;
  }
  seltest::Painting p;
  CSelectionTool tool;
};

// A zeroed 16-bit image of a size, locked for its life.
struct Scratch {
  Scratch(int32_t w, int32_t h) : image(w, h), nav(&image) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = 0;
  }
  uint16_t At(int32_t x, int32_t y) { return nav.Row(y)[x]; }
  CImage16 image;
  CImNav16 nav;
};

// Clamping comes before scaling, so a value slightly outside 0 to 1 cannot wrap in the unsigned
// result. Halves round away from zero: 0.5 scales to 32767.5 and gives 32768, while 0.75 scales to
// 49151.25 and gives 49151.
inline uint32_t Round65535(double f) {
  return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(f, 0.0), 1.0) * 65535.0));
}

}  // namespace seltooltest
