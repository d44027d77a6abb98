#pragma once
// The fonts tests' world: the font engine running, an application resource set with its six
// pools and the packed fixture file as the system resource file, and a font source of only
// named DejaVu files in place of the system's fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/StreamTestSupport.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "support/TestPaths.h"

inline std::string DejaVu(const std::string& file) {
  return std::string(testpaths::kDejaVuDir) + "/" + file;
}

// A font source of the files; null when fontconfig refuses.
inline std::unique_ptr<SystemFontSource> SourceOf(const std::vector<std::string>& files) {
  gCArray<gCString> paths;
  for (const std::string& f : files) EXPECT_EQ(paths.Add(Text(f)), 0u);
  return std::unique_ptr<SystemFontSource>(SystemFontSource::CreateFromFiles(paths));
}

// A bitmap-only font (BDF), which FreeType opens but which has no outlines to scale.
inline Bytes BitmapFontFile() {
  const std::string text =
      "STARTFONT 2.1\n"
      "FONT -Kolvane-Bitmapped-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
      "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\n"
      "STARTPROPERTIES 3\nFAMILY_NAME \"Kolvane Bitmapped\"\nFONT_ASCENT 8\nFONT_DESCENT 0\n"
      "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\n"
      "BBX 8 8 0 0\nBITMAP\n18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\nENDFONT\n";
  return Bytes(text.begin(), text.end());
}

inline std::vector<std::string> DejaVuFiles() {
  return {DejaVu("DejaVuSans.ttf"), DejaVu("DejaVuSans-Bold.ttf"), DejaVu("DejaVuSansMono.ttf"),
          DejaVu("DejaVuSerif.ttf")};
}

class FontWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitFontEngine(), 0u);
    SetTextGamma(1.0f);
    const gCFRef path = PathOf(testpaths::kFontsFixture);
    ASSERT_EQ(resourceFile_.Open(&path, FileAccessMode::kRead), 0u);
    ASSERT_EQ(LoadResourceIndex(&index_, &resourceFile_), 0u);
    set_.systemFile = &resourceFile_;
    set_.systemIndex = &index_;
    set_.pools = pools_;
    SetAppResources(&set_);
    source_ = SourceOf(DejaVuFiles());
    ASSERT_TRUE(source_);
    SetSystemFontSource(source_.get());
    HeadlessMessageBoxes().Clear();
  }
  void TearDown() override {
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    SetSystemFontSource(nullptr);
    HeadlessMessageBoxes().Clear();
  }

  CResourcePool& FontPool() { return pools_[5]; }
  SystemFontSource& Source() { return *source_; }
  gCFile& ResourceFile() { return resourceFile_; }
  ResourceIndex& Index() { return index_; }
  // Whether exactly one error box was shown, its text ending with the detail.
  ::testing::AssertionResult OneErrorEndingWith(const std::u16string& detail) const {
    const std::vector<std::u16string> shown = Errors();
    if (shown.size() != 1) return ::testing::AssertionFailure() << shown.size() << " boxes";
    const std::u16string& text = shown[0];
    if (text.size() < detail.size() ||
        text.compare(text.size() - detail.size(), detail.size(), detail) != 0) {
      return ::testing::AssertionFailure() << "another text";
    }
    return ::testing::AssertionSuccess();
  }
  // The texts of the error boxes shown so far.
  std::vector<std::u16string> Errors() const {
    std::vector<std::u16string> out;
    for (const auto& box : HeadlessMessageBoxes().Shown()) out.push_back(box.text);
    return out;
  }

 private:
  gCFile resourceFile_;
  ResourceIndex index_;
  CResourcePool pools_[kResourcePoolCount];
  AppResourceSet set_;
  std::unique_ptr<SystemFontSource> source_;
};

// A renderer of DejaVu Sans at 13 pixels in that world.
class RendererWorld : public FontWorld {
 protected:
  void SetUp() override {
    FontWorld::SetUp();
    renderer_.SetFontName(Text("DejaVu Sans"));
    renderer_.pixelSize = 13;
  }
  FT_FaceRec_* Face() {
    FT_FaceRec_* face = nullptr;
    EXPECT_EQ(renderer_.LoadFace(&face), 0u);
    return face;
  }

  CTextRenderer renderer_;
};
