// The label font (resource 100200): the packer takes an installed font file by name from the
// first font folder that holds it, and fails naming the folders when none does; the build's
// resource file holds DejaVu Sans under 100200, and the face the labels ask for draws ink where
// the fallback face does not come from the resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/StreamTestSupport.h"
#include "framework/core/gCFile.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/FontLookup.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "support/TestPaths.h"
#include "tools/respack/Manifest.h"

namespace labelfonttest {
namespace {

TEST(LabelFontPacking, AnInstalledFontComesFromTheFirstFolderThatHoldsIt) {
  TempFolder first, second, manifestFolder;
  ASSERT_TRUE(first.Ok() && second.Ok() && manifestFolder.Ok());
  WriteFileBytes(second.File("Face.ttf"), Bytes{7, 8, 9});
  const std::string text = "version 3\nblock font 5 \"Face\" installed-font Face.ttf\n";
  Manifest manifest;
  std::string error;
  ASSERT_TRUE(ParseManifest("m", text, manifestFolder.Path(), &manifest, &error,
                            {first.Path(), second.Path()}))
      << error;
  ASSERT_EQ(manifest.blocks.size(), 1u);
  // The font file's byte count, then its bytes.
  EXPECT_EQ(manifest.blocks[0].payload, (std::vector<unsigned char>{3, 0, 0, 0, 7, 8, 9}));
  EXPECT_EQ(manifest.inputs, std::vector<std::string>{second.File("Face.ttf")});
  // The first folder holding it wins.
  WriteFileBytes(first.File("Face.ttf"), Bytes{1});
  ASSERT_TRUE(ParseManifest("m", text, manifestFolder.Path(), &manifest, &error,
                            {first.Path(), second.Path()}))
      << error;
  EXPECT_EQ(manifest.blocks[0].payload, (std::vector<unsigned char>{1, 0, 0, 0, 1}));
}

TEST(LabelFontPacking, AMissingOrMisnamedFontStopsThePacking) {
  TempFolder fonts;
  ASSERT_TRUE(fonts.Ok());
  struct Case {
    const char* what;
    std::string line;
    std::string said;
  };
  const Case cases[] = {
      {"absent", "block font 5 \"F\" installed-font Absent.ttf", fonts.Path()},
      {"with a folder", "block font 5 \"F\" installed-font ../Face.ttf", "without a folder"},
      {"not a font block", "block imag 5 \"F\" installed-font Face.ttf", "only font blocks"},
      {"no file", "block font 5 \"F\" installed-font", "one file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Manifest manifest;
    std::string error;
    EXPECT_FALSE(ParseManifest("m", "version 3\n" + c.line + "\n", fonts.Path(), &manifest, &error,
                               {fonts.Path()}));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    EXPECT_NE(error.find("m:2"), std::string::npos) << error;
  }
}

// The ink a face draws for a label, in 8-bit coverage summed over the picture, and the bytes
// the font it drew with holds in memory (0 for an installed font file, which stays on disk).
uint64_t LabelInk(const gCString& face, uint64_t* heldBytes = nullptr) {
  CTextRenderer renderer;
  renderer.SetFontName(face);
  renderer.pixelSize = 14;
  CImage8 image;
  const gCStatus drawn = renderer.DrawTextBlock(gCString(u"45 cm"), &image, 1);
  if (drawn != kStatusOk) {
    ADD_FAILURE() << "drawing in " << face.ToUtf8().CStr() << ": status " << drawn;
    return 0;
  }
  // The coverage as the image holds it once unpacked.
  uint8_t* pixels = nullptr;
  if (image.LockAll(&pixels) != kStatusOk || pixels == nullptr) return 0;
  uint64_t ink = 0;
  for (int32_t y = 0; y < image.GetHeight(); ++y)
    for (int32_t x = 0; x < image.GetWidth(); ++x) ink += pixels[y * image.GetLockedStride() + x];
  (void)image.UnlockAll();  // read only
  if (heldBytes != nullptr)
    *heldBytes = renderer.font != nullptr ? renderer.font->GetByteCount() : 0;
  return ink;
}

TEST(LabelFontPacking, TheBuildsResourcesHoldTheLabelFontAndTheLabelsUseIt) {
  gCFile file;
  gCString path;
  ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.brf").c_str()), 0u);
  const gCFRef ref(path);
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u);
  ResourceIndex index;
  ASSERT_EQ(LoadResourceIndex(&index, &file), 0u);
  CResourcePool pools[kResourcePoolCount];
  AppResourceSet set;
  set.systemFile = &file;
  set.systemIndex = &index;
  set.pools = pools;
  SetAppResources(&set);
  ASSERT_EQ(InitFontEngine(), 0u);
  // As the program sets it at start: without a curve every coverage reads 0.
  SetTextGamma(1.0f);

  const gCString face = FontResourceFace(100200, u"No Such Face");
  EXPECT_EQ(std::u16string(face.Text()), u"Kolvane Label Face");
  // Pooled once: the second ask finds it there.
  EXPECT_EQ(pools[5].Count(), 1);
  EXPECT_EQ(std::u16string(FontResourceFace(100200, u"No Such Face").Text()),
            u"Kolvane Label Face");
  EXPECT_EQ(pools[5].Count(), 1);
  uint64_t held = 0;
  EXPECT_GT(LabelInk(face, &held), 0u) << "the packed font draws the label";
  const Bytes installed = ReadFileBytes(std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf");
  ASSERT_FALSE(installed.empty());
  EXPECT_EQ(held, installed.size()) << "drawn from the resource's bytes, not from a file";
  // A font the resources do not hold gives the fallback face: whatever the system finds for it
  // is an installed file, never the resource.
  const gCString missing = FontResourceFace(100201, u"No Such Face");
  EXPECT_EQ(std::u16string(missing.Text()), u"No Such Face");
  uint64_t fallbackHeld = 1;
  (void)LabelInk(missing, &fallbackHeld);
  EXPECT_EQ(fallbackHeld, 0u);

  for (CResourcePool& pool : pools) pool.RemoveAll();
  SetAppResources(nullptr);
  ShutdownFontEngine();
  (void)file.Close();  // read only
}

}  // namespace
}  // namespace labelfonttest
