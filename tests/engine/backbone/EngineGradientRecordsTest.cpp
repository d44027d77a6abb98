// The gradient and fill-texture records of painting files, read and written through the
// engine's own managers.
#include <string>
#include <vector>

#include "EngineDocumentSupport.h"
#include "GradientTestSupport.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/FillTool.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace wire57test {

using namespace backbonetest;
using namespace engine_msg;
using gradienttest::AddAlpha;
using gradienttest::AddColour;
using gradienttest::AlphaAt;
using gradienttest::ColourAt;

// Adds a known gradient and a known texture to the document stand, along with ways to read both
// back as plain data. A test sets them, takes a snapshot, saves, forgets them and compares the
// snapshot with what the open brought back.
class EngineGradientRecordsTest : public EngineDocumentTest {
 protected:
  // The stops are uneven and their alpha differs, so lost or reordered stops would change the
  // bytes. A failure is only noted with EXPECT, since ASSERT cannot be used in a function that
  // returns a value.
  static CGradientDef Sunset(const char16_t* name) {
    CGradientDef gradient;
    EXPECT_EQ(gradient.SetName(gCString(name)), kStatusOk);
    gradient.SetSmoothness(0.25f);
    AddColour(gradient, ColourAt(0.0f, 0.9f, 0.3f, 0.1f));
    AddColour(gradient, ColourAt(0.6f, 0.2f, 0.1f, 0.5f, 0.3f));
    AddAlpha(gradient, AlphaAt(0.0f, 1.0f));
    AddAlpha(gradient, AlphaAt(1.0f, 0.4f));
    return gradient;
  }

  // The current gradient's data block as the manager writes it.
  gradienttest::Bytes CurrentGradientBytes() {
    // Comparing the written bytes covers name, smoothness and stops at once, without a
    // field-by-field comparison.
    gCMemFile out;
    EXPECT_EQ(Gradients().WriteCurrentGradient(&out), kStatusOk);
    return gradienttest::MemBytes(out);
  }

  // A texture of a small striped picture, made the engine's.
  void SetPictureTexture(const char16_t* name) {
    CImage picture(24, 16);
    CImNav nav(&picture);
    // No channel overflows its byte: x reaches 23 * 10 = 230 and y reaches 15 * 15 = 225. For x =
    // 1 and y = 2 the pixel is 0xFF0A1EF0, as their sum is odd. Neighbouring pixels always differ
    // in blue.
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x)
        nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 10) << 16 |
                        static_cast<uint32_t>(y * 15) << 8 | ((x + y) % 2 ? 0xF0u : 0x10u);
    // The texture is set from an encoded image file. PNG loses nothing, so the pixels can be
    // compared exactly later.
    const gradienttest::Bytes png = imagefiles::Encode(picture, u"png");
    ASSERT_FALSE(png.empty());
    gCMemFile file;
    gradienttest::Put(file, png);
    TextureFillDef def;
    def.name = gCString(name);
    // SetTexture fills the local definition from the file, and TakeTexture then hands that
    // definition to the engine. The order matters, because the second call passes on what the
    // first has prepared.
    ASSERT_EQ(Texture().SetTexture(&def, &file), kStatusOk);
    ASSERT_EQ(Texture().TakeTexture(&def, 0), kStatusOk);
  }

  // The size comes first and the pixels follow row by row, so pictures of different shape never
  // compare equal. The result is empty when there is no texture image, or one that is not a plain
  // CImage.
  std::vector<uint32_t> TexturePixels() {
    std::vector<uint32_t> out;
    CImageBase* image = Texture().GetTexture().image.get();
    if (image == nullptr) return out;
    auto* plain = dynamic_cast<CImage*>(image);
    if (plain == nullptr) return out;
    CImNav nav(plain);
    out.push_back(static_cast<uint32_t>(plain->GetWidth()));
    out.push_back(static_cast<uint32_t>(plain->GetHeight()));
    for (int32_t y = 0; y < plain->GetHeight(); ++y)
      for (int32_t x = 0; x < plain->GetWidth(); ++x) out.push_back(nav.Row(y)[x]);
    return out;
  }

  // Called between save and open, so that values left in the managers cannot pass for values read
  // from the file.
  void ForgetGradientAndTexture() {
    ASSERT_EQ(Gradients().SetCurrentGradient(CGradientDef()), kStatusOk);
    TextureFillDef none;
    (void)Texture().TakeTexture(&none, 0);  // an empty texture builds no pyramid
  }
};

TEST_F(EngineGradientRecordsTest, CurrentGradientAndTextureSurviveSaveAndOpen) {
  CToolBase* fill = engine->FindTool(kToolFill, 0);
  ASSERT_NE(fill, nullptr);
  // The fill tool carries both once it has painted with them.
  ASSERT_EQ(fill->SetProperty(CFillTool::kPropMode, static_cast<float>(CFillTool::kModeGradient)),
            kStatusOk);
  // The tool is put into each mode in turn and stays in texture mode, yet the gradient has to be
  // saved as well.
  ASSERT_EQ(fill->SetProperty(CFillTool::kPropMode, static_cast<float>(CFillTool::kModeTexture)),
            kStatusOk);
  ASSERT_EQ(Gradients().SetCurrentGradient(Sunset(u"Sunset")), kStatusOk);
  SetPictureTexture(u"Stripes");
  const gradienttest::Bytes gradient = CurrentGradientBytes();
  const std::vector<uint32_t> pixels = TexturePixels();
  // The first two values are the width and height, so more than two means that there are real
  // pixels to compare.
  ASSERT_GT(pixels.size(), 2u);

  const gCString path = PathIn("fill.ptg");
  CProjectInfo save = Request(path, u"Fill");
  ASSERT_EQ(Send(kSavePainting, Ptr(&save)), 0);
  ForgetGradientAndTexture();
  // These two checks prove that the managers really are empty of the old values before the file is
  // opened.
  ASSERT_NE(CurrentGradientBytes(), gradient);
  ASSERT_TRUE(TexturePixels().empty());

  CProjectInfo open = Request(path, u"Fill");
  ASSERT_EQ(Send(kOpenPainting, Ptr(&open)), 0);
  EXPECT_EQ(CurrentGradientBytes(), gradient);
  EXPECT_EQ(TexturePixels(), pixels);
  EXPECT_EQ(gradienttest::Utf8(Texture().GetTexture().name), "Stripes");
  // The open must also rebuild the pyramid, and not just restore the image.
  EXPECT_GT(Texture().GetPyramid().GetLevelCount(), 0);
}

// Files of other writers carry the records at the top level: the painting's gradient list,
// the current gradient (announced) and the fill texture (announced whether it read or not).
TEST_F(EngineGradientRecordsTest, TopLevelRecordsReachTheManagers) {
  // An ordinary painting is saved first, and the records are then added behind it by hand to build
  // the kind of file described above.
  const gCString path = PathIn("plain.ptg");
  CProjectInfo save = Request(path, u"Plain");
  ASSERT_EQ(Send(kSavePainting, Ptr(&save)), 0);

  gCMemFile records;
  // The gradients are written from the stored list, but opening the file delivers them to the
  // painting's own list, which is the one checked below.
  ASSERT_EQ(Gradients().GetStoredList().Add(Sunset(u"One")), kStatusOk);
  ASSERT_EQ(Gradients().GetStoredList().Add(Sunset(u"Two")), kStatusOk);
  ASSERT_EQ(Gradients().WriteGradientList(&records), kStatusOk);
  ASSERT_EQ(Gradients().SetCurrentGradient(Sunset(u"Current")), kStatusOk);
  const gradienttest::Bytes current = CurrentGradientBytes();
  ASSERT_EQ(Gradients().WriteCurrentGradient(&records), kStatusOk);
  SetPictureTexture(u"Top");
  const std::vector<uint32_t> pixels = TexturePixels();
  ASSERT_EQ(Texture().WriteRecord(Texture().GetTexture(), &records), kStatusOk);
  std::vector<char> file = FileBytes(path);
  const gradienttest::Bytes extra = gradienttest::MemBytes(records);
  // The records go after the last byte of the painting, which puts them at the top level and not
  // inside any other record.
  file.insert(file.end(), extra.begin(), extra.end());
  WriteFile(path, file);

  ForgetGradientAndTexture();
  // The announcements are counted below, so those caused by setting up the gradient and texture
  // have to go first.
  log.clear();
  CProjectInfo open = Request(path, u"Plain");
  ASSERT_EQ(Send(kOpenPainting, Ptr(&open)), 0);
  ASSERT_EQ(Gradients().GetPaintingList().Count(), 2);
  EXPECT_EQ(gradienttest::Utf8(Gradients().GetPaintingList()[1].GetName()), "Two");
  EXPECT_EQ(CurrentGradientBytes(), current);
  EXPECT_EQ(TexturePixels(), pixels);
  EXPECT_GT(Texture().GetPyramid().GetLevelCount(), 0);
  EXPECT_EQ(Count("ui", kMsgGradientChanged), 1);
  EXPECT_EQ(Count("ui", kMsgFillTextureChanged), 1);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());

  // A texture whose image does not decode: reported once, no texture left to sample, still
  // announced.
  std::vector<char> damaged = FileBytes(path);
  gCMemFile badTexture;
  ASSERT_EQ(badTexture.WriteUInt32(kRecordTextureFill), kStatusOk);
  // The outer size covers the inner record whole: 4 bytes of tag, 8 of size and 8 of contents make
  // 20. If the contents change, both sizes must follow.
  ASSERT_EQ(badTexture.WriteUInt64(20), kStatusOk);
  ASSERT_EQ(badTexture.WriteUInt32(0xFF004482u), kStatusOk);
  ASSERT_EQ(badTexture.WriteUInt64(8), kStatusOk);
  ASSERT_EQ(badTexture.WriteBytes("notimage", 8), kStatusOk);
  const gradienttest::Bytes cut = gradienttest::MemBytes(badTexture);
  // The file already ends with a good texture record, so it now holds two, and the bad one is read
  // last.
  damaged.insert(damaged.end(), cut.begin(), cut.end());
  WriteFile(path, damaged);
  log.clear();
  HeadlessMessageBoxes().Clear();
  ASSERT_EQ(Send(kOpenPainting, Ptr(&open)), 0);
  EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  // The good texture read a moment earlier is not kept as a fallback when the later record fails.
  EXPECT_EQ(Texture().GetPyramid().GetLevelCount(), 0);
  // One announcement for each of the two texture records, the one that decoded and the one that
  // did not.
  EXPECT_EQ(Count("ui", kMsgFillTextureChanged), 2);
}

}  // namespace wire57test
