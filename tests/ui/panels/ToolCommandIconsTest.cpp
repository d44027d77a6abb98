// The tools' command icons in the packed resource file: each tool's select command names an
// image the panes can load (the tool settings header, the presets' items, the stylus rows), and
// no two tools share one.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/backbone/uihost/CommandTable.h"
#include "framework/image/CImage.h"
#include "ui/panes/DialogTestSupport.h"

namespace toolcommandicons {
namespace {

class ToolIconWorld : public dialogtest::DialogWorld {};

TEST_F(ToolIconWorld, EveryToolCommandNamesAPackedPictogramOfItsOwn) {
  std::set<std::vector<uint8_t>> pictures;
  int tools = 0;
  for (uint32_t tool = 4900; tool <= 4923; ++tool) {
    SCOPED_TRACE(tool);
    const uint32_t command = ToolIdToCommand(tool);
    if (tool == 4907) {
      EXPECT_EQ(command, kNoCommand) << "no tool has this id";
      continue;
    }
    ASSERT_NE(command, kNoCommand);
    const uint32_t imageId = GetCommandValue(command);
    EXPECT_GE(imageId, 111000u);
    EXPECT_LE(imageId, 111023u);
    CImage* icon = CImage::Get(imageId, nullptr, nullptr);
    ASSERT_NE(icon, nullptr) << "image " << imageId << " is not packed";
    EXPECT_EQ(icon->GetWidth(), 48);
    EXPECT_EQ(icon->GetHeight(), 48);
    ASSERT_EQ(icon->GetBitsPerPixel(), 32u);
    uint8_t* first = nullptr;
    ASSERT_EQ(icon->LockAll(&first), kStatusOk);
    std::vector<uint8_t> bytes;
    int clear = 0, solid = 0;
    for (int32_t y = 0; y < icon->GetHeight(); ++y) {
      const uint8_t* row = first + y * icon->GetStride();
      bytes.insert(bytes.end(), row, row + icon->GetWidth() * 4);
      for (int32_t x = 0; x < icon->GetWidth(); ++x) {
        const uint8_t alpha = row[x * 4 + 3];
        clear += alpha == 0 ? 1 : 0;
        solid += alpha == 255 ? 1 : 0;
      }
    }
    (void)icon->UnlockAll();
    // A pictogram on a clear ground: some of both, neither all of it.
    EXPECT_GT(clear, 48 * 48 / 4);
    EXPECT_GT(solid, 48 * 48 / 20);
    EXPECT_TRUE(pictures.insert(bytes).second) << "image " << imageId << " repeats another tool's";
    ++tools;
  }
  EXPECT_EQ(tools, 23);
}

}  // namespace
}  // namespace toolcommandicons
