// Development cross-check: a layered painting from our writer read by two independent readers
// (python3-psd-tools and ImageMagick). Neither is part of the build; a missing tool skips its
// test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/backbone/PsdPaintingTestSupport.h"
#include "support/ProgramOutput.h"

namespace {

using testsupport::RunProgram;

// A painting of 64 x 50: an opaque ground, a group "Folder" holding a half-covered,
// half-transparent layer "Half" at 50 %, and a hidden layer "Top".
class LayeredCrossCheck : public psd58test::PsdPaintingTest {
 protected:
  void SetUp() override {
    psd58test::PsdPaintingTest::SetUp();
    CLayerManager& layers = engine_.Layers();
    for (const int32_t type : {kLayerGroupEnd, kLayerPaint, kLayerGroupOpen, kLayerPaint})
      ASSERT_EQ(layers.AddLayer(0, 0, type, layers.GetLayerCount(), 0), kStatusOk);
    const char16_t* names[5] = {u"Ground", u"End", u"Half", u"Folder", u"Top"};
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(layers.GetLayer(i)->SetName(gCString(names[i])), 0u);
    psd58test::FillCells(engine_.Paint(0), IRect{0, 0, 64, 50}, 0xFF336699u);
    psd58test::FillCells(engine_.Paint(2), IRect{0, 0, 32, 50}, 0x80FF8000u);
    engine_.Layer(2)->SetOpacity(128.0f / 255.0f);
    engine_.Layer(4)->SetVisible(0);
    layers.UpdateGroups();
    const psdtest::ByteVector bytes = psd58test::Export(engine_);
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/kv_psd_painting_" +
            std::to_string(getpid()) + ".psd";
    if (FILE* f = std::fopen(path_.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  void TearDown() override {
    std::remove(path_.c_str());
    psd58test::PsdPaintingTest::TearDown();
  }

  psd58test::PsdEngine engine_{64, 50};
  std::string path_;
};

TEST_F(LayeredCrossCheck, PsdToolsReadsTheLayersAndGroups) {
  const std::string python = testsupport::PsdToolsPython();
  if (python.empty()) GTEST_SKIP() << "python3-psd-tools is not installed";
  // Every layer as depth:name:kind:visible:opacity, bottom first, then the pixel at (10, 10)
  // of "Half" and of the merged image.
  const char* script =
      "import sys\n"
      "from psd_tools import PSDImage\n"
      "psd = PSDImage.open(sys.argv[1])\n"
      "out = []\n"
      "def walk(layers, depth):\n"
      "  for l in layers:\n"
      "    out.append('%d:%s:%s:%d:%d' % (depth, l.name, l.kind, l.visible, l.opacity))\n"
      "    if l.is_group(): walk(l, depth + 1)\n"
      "walk(psd, 0)\n"
      "half = [l for l in psd.descendants() if l.name == 'Half'][0]\n"
      "out.append('%d,%d,%d,%d' % half.topil().convert('RGBA').getpixel((10, 10)))\n"
      "out.append('%d,%d,%d' % psd.composite().convert('RGB').getpixel((40, 10)))\n"
      "print('|'.join(out))\n";
  const testsupport::ProgramOutput out = RunProgram({python, "-c", script, path_});
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(out.text,
            "0:Paper:pixel:1:255|0:Ground:pixel:1:255|0:Folder:group:1:255|"
            "1:Half:pixel:1:128|0:Top:pixel:0:255|255,128,0,128|51,102,153\n");
}

TEST_F(LayeredCrossCheck, ImageMagickReadsTheMergedImage) {
  if (RunProgram({"identify", "-version"}).status != 0 ||
      RunProgram({"convert", "-version"}).status != 0)
    GTEST_SKIP() << "ImageMagick is not installed";
  const testsupport::ProgramOutput size =
      RunProgram({"identify", "-format", "%w %h", path_ + "[0]"});
  ASSERT_EQ(size.status, 0);
  EXPECT_EQ(size.text, "64 50");
  const testsupport::ProgramOutput pixels =
      RunProgram({"convert", path_ + "[0]", "-depth", "8", "rgb:-"});
  ASSERT_EQ(pixels.status, 0);
  ASSERT_EQ(pixels.text.size(), 64u * 50u * 3u);
  // Right of the half layer the ground shows as it is.
  const size_t at = (10 * 64 + 40) * 3;
  EXPECT_EQ(static_cast<uint8_t>(pixels.text[at]), 0x33);
  EXPECT_EQ(static_cast<uint8_t>(pixels.text[at + 1]), 0x66);
  EXPECT_EQ(static_cast<uint8_t>(pixels.text[at + 2]), 0x99);
}

}  // namespace
