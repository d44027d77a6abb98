/*
 * Checks the clipboard's format registry, the in-memory clipboard and the choice of the active
 * one. Formats are plain ids, and an in-memory clipboard holds bytes per id until the next
 * successful Set. Registered ids and the active clipboard are shared by the whole program.
 */
#include <gtest/gtest.h>

#include "platform/Clipboard.h"
#include "platform/headless/MemoryClipboard.h"

namespace plat {
namespace {

// The first spelling is the one kept: registering again in capitals returns the same id and leaves
// the name unchanged. An empty name gives 0.
TEST(ClipboardFormats, NamesRegisterOnceWhateverTheirCase) {
  const uint32_t layer = RegisterClipboardFormat("ZO25RedivIviduvovoRevuzi");
  EXPECT_GE(layer, kFirstRegisteredClipboardFormat);
  EXPECT_EQ(RegisterClipboardFormat("ZO25REDIVIVIDUVOVOREVUZI"), layer);
  EXPECT_EQ(ClipboardFormatName(layer), "ZO25RedivIviduvovoRevuzi");
  EXPECT_NE(RegisterClipboardFormat("Another"), layer);
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
  EXPECT_EQ(PngClipboardFormat(), RegisterClipboardFormat("png"));
  EXPECT_EQ(ClipboardFormatName(kClipboardText), "");
  EXPECT_EQ(ClipboardFormatName(0xFFFF), "");
}

TEST(MemoryClipboard, OffersExactlyWhatWasPutThere) {
  MemoryClipboard clipboard;
  EXPECT_FALSE(clipboard.IsOffered(kClipboardText));
  ASSERT_TRUE(clipboard.Set({{kClipboardText8, {'a', 0}}, {kClipboardBitmap, {1, 2}}}));
  EXPECT_TRUE(clipboard.IsOffered(kClipboardText8));
  // Text8 was put there, but no conversion offers it as kClipboardText.
  EXPECT_FALSE(clipboard.IsOffered(kClipboardText));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(clipboard.Get(kClipboardBitmap, bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
  EXPECT_FALSE(clipboard.Get(kClipboardTiff, bytes));

  // Setting replaces everything; a clipboard held elsewhere refuses both ways.
  ASSERT_TRUE(clipboard.Set({{kClipboardTiff, {9}}}));
  EXPECT_FALSE(clipboard.IsOffered(kClipboardBitmap));
  clipboard.failing = true;
  // An accepted empty Set would clear the clipboard; the Tiff entry found below shows that the
  // refused one changed nothing.
  EXPECT_FALSE(clipboard.Set({}));
  EXPECT_FALSE(clipboard.Get(kClipboardTiff, bytes));
  clipboard.failing = false;
  EXPECT_TRUE(clipboard.IsOffered(kClipboardTiff));
}

TEST(ActiveClipboard, IsInMemoryWithoutADisplayBackendAndCanBeReplaced) {
  Clipboard& standard = ActiveClipboard();
  EXPECT_NE(dynamic_cast<MemoryClipboard*>(&standard), nullptr);
  MemoryClipboard mine;
  SetActiveClipboard(&mine);
  EXPECT_EQ(&ActiveClipboard(), &mine);
  // Null brings back the standard clipboard, and must be set before the local one is destroyed.
  SetActiveClipboard(nullptr);
  EXPECT_EQ(&ActiveClipboard(), &standard);
}

}  // namespace
}  // namespace plat
