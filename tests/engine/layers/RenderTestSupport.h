#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

// A painting built in a test: a canvas of the given size whose layer list follows `types`
// bottom first (paint 'p', open group 'o', closed group 'c', end marker 'e'); the first must be
// 'p', the layer the canvas starts with.
class TestPainting {
 public:
  TestPainting(int32_t w, int32_t h, const std::string& types = "p") {
    EXPECT_EQ(canvas.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = static_cast<uint32_t>(w);
    painting.height = static_cast<uint32_t>(h);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    static const std::string kCodes = "poce";
    CLayerManager& m = canvas.GetLayerManager();
    for (size_t i = 1; i < types.size(); ++i)
      EXPECT_EQ(m.InsertLayer(static_cast<int32_t>(i), static_cast<int32_t>(kCodes.find(types[i]))),
                kStatusOk);
    m.UpdateGroups();
  }
  CLayerManager& Layers() { return canvas.GetLayerManager(); }
  CLayerBase* Layer(int32_t i) { return Layers().GetLayer(i); }
  CLayer* Paint(int32_t i) { return dynamic_cast<CLayer*>(Layer(i)); }
  void Fill(int32_t layer, const IRect& rect, const PaintCell& cell) {
    CPaintCellNav nav(&Paint(layer)->Cells(), &rect);
    nav.Fill(&cell);
  }
  // Marks a rectangle (right and bottom exclusive) dirty as the canvas's refresh does.
  void MarkDirty(const IRect& r) {
    CanvasDirtyRows& d = canvas.GetDirtyRows();
    d.firstRow = std::min(d.firstRow, r.top);
    d.lastRow = std::max(d.lastRow, r.bottom - 1);
    d.firstColumn = std::min(d.firstColumn, r.left);
    d.lastColumn = std::max(d.lastColumn, r.right - 1);
    for (int32_t y = r.top; y < r.bottom; ++y) {
      d.rowMinimum.GetData()[y] = std::min(d.rowMinimum.GetData()[y], r.left);
      d.rowMaximum.GetData()[y] = std::max(d.rowMaximum.GetData()[y], r.right - 1);
    }
  }
  CCanvas canvas;
};

inline PaintCell Cell(uint32_t colour, uint16_t amount = 0, uint8_t surface = 0,
                      uint8_t metallic = 0) {
  return PaintCell{colour, amount, surface, metallic};
}

// The pixels of an image, row by row.
inline std::vector<uint32_t> PixelsOf(CImage& image) {
  std::vector<uint32_t> out;
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

// The largest difference of one byte channel between two pixels.
inline int32_t ChannelDistance(uint32_t a, uint32_t b) {
  int32_t worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int32_t>((a >> shift) & 255u) -
                                     static_cast<int32_t>((b >> shift) & 255u)));
  return worst;
}

// Threading and worker count for a test, put back afterwards.
class ScopedWorkers {
 public:
  ScopedWorkers(uint32_t threading, int32_t workers)
      : threading_(WorkerJob::Threading()), workers_(WorkerJob::WorkerCount()) {
    WorkerJob::SetThreading(threading);
    WorkerJob::SetWorkerCount(workers);
  }
  ~ScopedWorkers() {
    WorkerJob::SetThreading(threading_);
    WorkerJob::SetWorkerCount(workers_);
  }
  ScopedWorkers(const ScopedWorkers&) = delete;
  ScopedWorkers& operator=(const ScopedWorkers&) = delete;

 private:
  uint32_t threading_;
  int32_t workers_;
};
