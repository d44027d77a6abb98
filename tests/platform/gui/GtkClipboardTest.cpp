/*
 * Puts four formats on the display's clipboard in one Set, reads each back byte for byte, then
 * checks that a second Set drops what the first offered. A backend has to be active before
 * ActiveClipboard is called, so the test creates and activates one first, and skips when no
 * display is there.
 */
#include <gtest/gtest.h>

#include "platform/Backend.h"
#include "platform/Clipboard.h"
#include "platform/headless/MemoryClipboard.h"

namespace plat {
namespace {

// Writes each unit low byte first, then a two-byte zero terminator: u"A" becomes 41 00 00 00. A
// surrogate pair stays two units, so U+1F58C takes four bytes.
std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t unit : text) {
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// The display's clipboard carries our formats through the selection machinery and back.
TEST(GtkClipboard, EveryFormatRoundTripsThroughTheDisplay) {
  std::string error;
  auto backend = CreateBackend(BackendKind::Gtk, &error);
  if (!backend) GTEST_SKIP() << "no display: " << error;
  SetActiveBackend(backend.get());
  Clipboard& clipboard = ActiveClipboard();
  // The in-memory clipboard would pass every check below without touching the display.
  EXPECT_EQ(dynamic_cast<MemoryClipboard*>(&clipboard), nullptr);

  const uint32_t layer = RegisterClipboardFormat("ZO25RedivIviduvovoRevuzi");
  const uint32_t rtf = RegisterClipboardFormat("Rich Text Format");
  // The zeros inside would expose a transfer that stops at a null byte, the 0xFF one that treats
  // the data as text.
  const std::vector<uint8_t> layerBytes = {0, 1, 2, 0xFF, 0, 7};
  const std::vector<uint8_t> bitmap = {'B', 'M', 9, 8, 7};
  const std::vector<uint8_t> rtfBytes = {'{', '\\', 'r', 't', 'f', '1', '}'};
  const std::u16string text = u"pinceau \u00E9\u6F22 \U0001F58C";
  ASSERT_TRUE(clipboard.Set({{kClipboardText, Utf16(text)},
                             {layer, layerBytes},
                             {kClipboardBitmap, bitmap},
                             {rtf, rtfBytes}}));

  EXPECT_TRUE(clipboard.IsOffered(kClipboardText));
  EXPECT_TRUE(clipboard.IsOffered(layer));
  EXPECT_TRUE(clipboard.IsOffered(kClipboardBitmap));
  EXPECT_FALSE(clipboard.IsOffered(kClipboardTiff));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(clipboard.Get(kClipboardText, bytes));
  EXPECT_EQ(bytes, Utf16(text));
  ASSERT_TRUE(clipboard.Get(layer, bytes));
  EXPECT_EQ(bytes, layerBytes);
  ASSERT_TRUE(clipboard.Get(kClipboardBitmap, bytes));
  EXPECT_EQ(bytes, bitmap);
  ASSERT_TRUE(clipboard.Get(rtf, bytes));
  EXPECT_EQ(bytes, rtfBytes);
  EXPECT_FALSE(clipboard.Get(kClipboardTiff, bytes));

  // A new content replaces the old entirely.
  ASSERT_TRUE(clipboard.Set({{kClipboardTiff, {'I', 'I', 42, 0}}}));
  EXPECT_FALSE(clipboard.IsOffered(layer));
  EXPECT_FALSE(clipboard.IsOffered(kClipboardText));
  ASSERT_TRUE(clipboard.Get(kClipboardTiff, bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'I', 'I', 42, 0}));
  // Cleared while the backend still lives; the unique_ptr destroys it on return.
  SetActiveBackend(nullptr);
}

}  // namespace
}  // namespace plat
