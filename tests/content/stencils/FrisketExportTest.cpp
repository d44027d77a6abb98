/*
 * Saves a stencil's mask through ExportImage and checks the file, the returned status and what
 * else lies in the folder. Each test gets its own temporary folder, so counting its entries shows
 * whether a save left something extra. The cases cover a round trip, calls with no mask or no
 * path, and a write that runs into a size limit.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/ScopedEnvironment.h"

namespace frisket_export_test {

class FrisketExport : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageCodecs();
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
  }
  static gCFPath PathOf(const std::string& file) {
    gCString text;
    EXPECT_EQ(text.AssignUtf8(file.c_str()), kStatusOk);
    return gCFPath(text, PathKind::kFile);
  }
  // A file that cannot be opened reads as an empty string, which then fails the comparison.
  static std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  ScopedTempFolder folder;
};

TEST_F(FrisketExport, TheMaskComesBackFromItsFile) {
  CFrisketWidget stencil;
  // Values wrap past 255: (36, 28) gives 216 + 140 = 356, stored as 100.
  CImage8* mask = MakeMask(40, 30, [](int x, int y) { return (x * 6 + y * 5) & 0xFF; });
  ASSERT_EQ(stencil.SetStencilImage(*mask), kStatusOk);
  const std::string file = folder.Path() + "/Leaf.png";
  ASSERT_EQ(stencil.ExportImage(PathOf(file)), kStatusOk);
  CImage8 back;
  ASSERT_EQ(LoadImageFromFile(gCFRef(PathOf(file)), &back), kStatusOk);
  ASSERT_EQ(back.GetWidth(), 40);
  ASSERT_EQ(back.GetHeight(), 30);
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 9) EXPECT_EQ(PixelAt(back, x, y), (x * 6 + y * 5) & 0xFF);
  // Only the file: nothing of the save is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(FrisketExport, NoMaskOrNoPathWritesNothing) {
  // First a ruler without a mask, then a mask without a path; both expect kStatusHandled, not
  // kStatusOk.
  CFrisketWidget ruler;
  ruler.SetKind(FrisketKind::kRuler);
  EXPECT_EQ(ruler.ExportImage(PathOf(folder.Path() + "/Ruler.png")), kStatusHandled);
  CFrisketWidget stencil;
  ASSERT_EQ(stencil.SetStencilImage(*MakeMask(8, 8, [](int, int) { return 9; })), kStatusOk);
  EXPECT_EQ(stencil.ExportImage(gCFPath()), kStatusHandled);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// A disk that fills during the save (a file size limit here) fails it and leaves the file
// that stood there as it was, with no part-written file beside it.
TEST_F(FrisketExport, AFullDiskKeepsTheFileThatStoodThere) {
  const std::string file = folder.Path() + "/Leaf.png";
  {
    // The block closes the stream, so the text is in the file before the export starts.
    std::ofstream out(file, std::ios::binary);
    out << "the good file";
  }
  CFrisketWidget stencil;
  // Noise does not compress: its PNG is far above the limit.
  uint32_t seed = 12345;
  ASSERT_EQ(stencil.SetStencilImage(*MakeMask(300, 300,
                                              [&seed](int, int) {
                                                // The top byte of a generator with a fixed seed: the
                                                // same noise on each run, 90,000 pixels against a
                                                // limit of 4096 bytes.
                                                seed = seed * 1103515245u + 12345u;
                                                return static_cast<int>(seed >> 24);
                                              })),
            kStatusOk);
  struct sigaction ignore {};
  struct sigaction before {};
  // By default SIGXFSZ ends the process; when ignored, the write past the limit fails with an
  // error instead.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit kept = limit;
  // Only the soft limit is lowered, so the process may raise it again without privilege.
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The limit binds the whole process, so the status is just stored here and judged once limit and
  // handler are restored.
  const gCStatus status = stencil.ExportImage(PathOf(file));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &kept), 0);
  ASSERT_EQ(sigaction(SIGXFSZ, &before, nullptr), 0);
  EXPECT_NE(status, kStatusOk);
  EXPECT_EQ(Bytes(file), "the good file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace frisket_export_test
