// Which file may enter a package creator group of each kind, the files made by our own writers.
#include "PackageTestSupport.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/data/CKV3SizePreset.h"
#include "ui/packages/PackageKindFiles.h"

namespace pkgtest {
namespace {

using PackageKindFilesTest = PackageStand;

// The picture is offered to each kind from 0 to 12, and only 3, 6, 7 and 11 take it. The other
// files are each tried with a kind that takes them, with one that must refuse them, or both.
TEST_F(PackageKindFilesTest, EachKindTakesItsOwnFiles) {
  CImage picture(4, 4);
  gCMemFile png;
  ASSERT_EQ(SaveImageAs(&png, &picture, Text("PNG"), DefaultImageSaveParams), kStatusOk);
  const std::string image = WriteBytes(
      std::string(reinterpret_cast<const char*>(png.GetData()), static_cast<size_t>(png.GetSize())),
      "leaf.png");
  const std::string sizes = inbox + "/a4.ksz";
  CKV3SizePreset preset;
  preset.width = 210.0f;
  preset.height = 297.0f;
  const gCFPath sizePath(Text(sizes));
  ASSERT_EQ(preset.SaveFile(&sizePath), kStatusOk);
  const std::string gradient = inbox + "/dawn.grd";
  {
    CGradientDef def;
    gCFile file;
    const gCFPath gradientPath(Text(gradient));
    ASSERT_EQ(file.Open(&gradientPath, FileAccessMode::kWrite), kStatusOk);
    ASSERT_EQ(WriteGradientFile(def, &file, GradientColours{}), kStatusOk);
    // Closed before the table asks about the path, so that an incomplete gradient file cannot pass
    // for a refusal by kind 10.
    ASSERT_EQ(file.Close(), kStatusOk);
  }
  // Kind 9 takes this although it holds only "any text", so its acceptance does not depend on a
  // well-formed script.
  const std::string script = WriteBytes("any text", "walk.ksr");
  const std::string text = WriteBytes("plain words, not a sheet", "notes.txt");
  // Never created. The name ends like the accepted picture's, so kind 3 has only the absence of
  // the file to refuse it for.
  const std::string missing = inbox + "/gone.png";
  struct Case {
    uint32_t kind;
    std::string path;
    bool accepted;
  };
  const Case cases[] = {
      {3, image, true},   {6, image, true},    {7, image, true},   {11, image, true},
      {3, sizes, false},  {5, sizes, true},    {5, image, false},  {10, gradient, true},
      {10, image, false}, {9, script, true},   {9, image, false},  {1, text, false},
      {1, image, false},  {8, image, false},   {4, image, false},  {0, image, false},
      {0, script, false}, {3, missing, false}, {12, image, false}, {2, image, false},
  };
  for (const Case& c : cases) {
    // Starts at a value the check below does not expect, which proves that the call sets it on
    // refusals as well as on acceptances.
    uint32_t presetTool = 7;
    EXPECT_EQ(PackageKindAcceptsFile(c.kind, Text(c.path), 0xB2DFA06Fu, &presetTool), c.accepted)
        << c.kind << " " << c.path;
    EXPECT_EQ(presetTool, 0xFFFFFFFFu) << "only a preset of another tool names its tool";
  }
}

TEST_F(PackageKindFilesTest, EachKindPicksFilesInItsOwnFolder) {
  // Indexed by kind. Kind 0 has no folder and gives 0, the same answer as a kind past the end of
  // the table.
  const uint32_t locations[] = {0,          0xFF004105, 0xFF00410F, 0xFF004108,
                                0xFF004106, 0xFF00410A, 0xFF004107, 0xFF004104,
                                0xFF004103, 0xFF004119, 0xFF00411A, 0xFF00411C};
  for (uint32_t kind = 0; kind < 12; ++kind)
    EXPECT_EQ(PackageKindFileLocation(kind), locations[kind]) << kind;
  EXPECT_EQ(PackageKindFileLocation(12), 0u);
}

}  // namespace
}  // namespace pkgtest
