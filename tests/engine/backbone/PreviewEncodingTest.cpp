// Previews encoded ahead on a worker give the file the bytes encoding them in turn gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "PaintingFileFakes.h"
#include "engine/backbone/document/PaintingSave.h"
#include "framework/image/CImNav.h"
#include "support/ScopedWorkerCount.h"

namespace open57btest {

using ptgtest::Bytes;
using ptgtest::FakeDocumentEngine;

// A display image no two rows of which compress alike.
void PaintDisplay(CCanvas& canvas, uint32_t seed) {
  CImNav nav(canvas.GetDisplayImage());
  ASSERT_TRUE(nav.IsLocked());
  uint32_t v = seed;
  for (int32_t y = 0; y < canvas.GetHeight(); ++y)
    for (int32_t x = 0; x < canvas.GetWidth(); ++x) {
      v = v * 1664525u + 1013904223u;
      nav.Row(y)[x] = 0xFF000000u | ((v >> 8) & 0x3F3F3Fu) | static_cast<uint32_t>(x * 3 + y);
    }
}

Bytes SaveWithPreviewsAhead(FakeDocumentEngine& engine) {
  PreviewEncoding previews;
  previews.Start(&engine.canvas, engine.info);
  gCMemFile out;
  EXPECT_EQ(
      SaveProjectFile(engine, &engine.canvas, &engine.info, &out, kProjectContentAll, &previews),
      kStatusOk);
  const unsigned char* data = out.GetData();
  return Bytes(data, data + out.GetSize());
}

// Sizes whose thumbnail is the image itself, scaled down across or down, one pixel; the worker
// count only moves where the encoding runs.
TEST(PreviewEncoding, AheadGivesTheBytesOfEncodingInTurn) {
  struct Case {
    int32_t w, h;
  };
  for (const int32_t workers : {1, 2, 8}) {
    ScopedWorkerCount count(workers);
    for (const Case c : {Case{120, 90}, Case{1, 1}, Case{640, 90}, Case{90, 700}}) {
      SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << workers << " workers");
      FakeDocumentEngine engine(c.w, c.h);
      PaintDisplay(engine.canvas, static_cast<uint32_t>(c.w * 7 + c.h));
      const Bytes reference = ptgtest::Save(engine, kProjectContentAll);
      const Bytes ahead = SaveWithPreviewsAhead(engine);
      EXPECT_TRUE(ahead == reference) << ahead.size() << " against " << reference.size();
    }
  }
}

// A preview encoder never started, or started without an image, leaves the encoding to the
// save; finished twice it waits once.
TEST(PreviewEncoding, NotStartedEncodesInTurn) {
  FakeDocumentEngine engine(64, 48);
  PaintDisplay(engine.canvas, 5);
  const Bytes reference = ptgtest::Save(engine, kProjectContentAll);
  PreviewEncoding idle;
  EXPECT_FALSE(idle.Finish());
  gCMemFile out;
  ASSERT_EQ(SaveProjectFile(engine, &engine.canvas, &engine.info, &out, kProjectContentAll, &idle),
            kStatusOk);
  EXPECT_TRUE(Bytes(out.GetData(), out.GetData() + out.GetSize()) == reference);
  PreviewEncoding none;
  none.Start(nullptr, engine.info);
  EXPECT_FALSE(none.Finish());
  PreviewEncoding twice;
  twice.Start(&engine.canvas, engine.info);
  EXPECT_TRUE(twice.Finish());
  EXPECT_TRUE(twice.Finish());
  EXPECT_EQ(twice.fullStatus, kStatusOk);
}

// The whole save, previews encoded while the layers page out, writes the previews the writer
// encodes in turn.
TEST(PreviewEncoding, SavePaintingWritesTheWritersBytes) {
  char name[] = "/tmp/kv-open57b-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::string path = std::string(name) + "/p.ptg";
  FakeDocumentEngine engine(300, 200);
  PaintDisplay(engine.canvas, 11);
  CProjectInfo request;
  gCString text;
  ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
  request.file = gCFRef(text);
  request.name = gCString(u"P");
  ASSERT_EQ(SavePainting(engine, &request), kStatusOk);
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The same records as the writer gives the painting, now with the file's name and path; the
  // previews byte for byte.
  const Bytes file(written.begin(), written.end());
  const Bytes reference = ptgtest::Save(engine, kProjectContentAll);
  EXPECT_EQ(ptgtest::Tags(file), ptgtest::Tags(reference));
  int previews = 0;
  for (const ptgtest::Record& a : ptgtest::Records(file))
    for (const ptgtest::Record& b : ptgtest::Records(reference)) {
      if (a.tag != b.tag || (a.tag != ptgtag::kThumbnail && a.tag != ptgtag::kFullImage)) continue;
      ++previews;
      ASSERT_EQ(a.size, b.size) << std::hex << a.tag;
      EXPECT_TRUE(std::equal(file.begin() + static_cast<ptrdiff_t>(a.at),
                             file.begin() + static_cast<ptrdiff_t>(a.at + 12 + a.size),
                             reference.begin() + static_cast<ptrdiff_t>(b.at)))
          << std::hex << a.tag;
    }
  EXPECT_EQ(previews, 2);
  ::unlink(path.c_str());
  ::rmdir(name);
}

}  // namespace open57btest
