/*
 * Drives pop-up menus on the headless backend, where the test plays the user by choosing an item
 * or dismissing the menu. ShowPopupMenu reaches the backend through the active-backend setting, so
 * the fixture sets that first and clears it at the end. A choice or a close comes back as a
 * message in the backend's queue, which the tests take and compare. The anchor arithmetic is
 * tested apart, without a backend.
 */
#include <gtest/gtest.h>

#include "platform/PopupMenu.h"
#include "platform/headless/HeadlessBackend.h"

namespace plat {
namespace {

// The two menus carry different tokens, 11 and 22, so a test can tell which one a choice came
// from. The last flag of an item makes it sensitive: "Off" has it false and cannot be chosen.
PopupMenu MenuWithSubMenu() {
  auto sub = std::make_shared<PopupMenu>();
  sub->token = 22;
  sub->items.push_back({PopupMenuItem::Kind::Plain, "Inner", "", false, false, true, nullptr});
  sub->items.push_back({PopupMenuItem::Kind::Plain, "Off", "", false, false, false, nullptr});
  PopupMenu menu;
  menu.token = 11;
  menu.items.push_back({PopupMenuItem::Kind::Plain, "First", "Ctrl+F", true, true, true, nullptr});
  menu.items.push_back({PopupMenuItem::Kind::Separator, "", "", false, false, true, nullptr});
  menu.items.push_back({PopupMenuItem::Kind::SubMenu, "More", "", false, false, true, sub});
  return menu;
}

struct PopupStand : ::testing::Test {
  void SetUp() override {
    window = backend.CreateWindow({"menus", {0, 0, 300, 200}, true, true});
    ASSERT_NE(window, 0u);
    SetActiveBackend(&backend);
  }
  // Runs before the backend member is destroyed, so the active pointer never outlives it.
  void TearDown() override { SetActiveBackend(nullptr); }
  bool Next(Message& m) { return backend.Queue().TryTake(m); }
  HeadlessBackend backend;
  WindowId window = 0;
};

TEST_F(PopupStand, ChoicesPostTheirMenusTokenAndPosition) {
  // One row index per menu level: {2, 0} enters the sub-menu at row 2 and picks its row 0, which
  // gives position 0 with token 22.
  struct Case {
    std::vector<int> path;
    bool taken;
    uint64_t position;
    int64_t token;
  };
  const Case cases[] = {
      {{0}, true, 0, 11},     // a plain item of the top menu
      {{2, 0}, true, 0, 22},  // an item of the sub-menu: the sub-menu's own token
      {{1}, false, 0, 0},     // a separator
      {{2}, false, 0, 0},     // the sub-menu's own row
      {{2, 1}, false, 0, 0},  // an insensitive item
      {{3}, false, 0, 0},     // past the end
      {{0, 0}, false, 0, 0},  // a plain item has no sub-menu
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ShowPopupMenu(window, MenuWithSubMenu(), PopupAnchor{}));
    EXPECT_EQ(backend.ChoosePopupItem(c.path), c.taken);
    Message m;
    if (c.taken) {
      ASSERT_TRUE(Next(m));
      EXPECT_EQ(m.id, msg::MenuCommand);
      EXPECT_EQ(m.window, window);
      EXPECT_EQ(m.w, c.position);
      EXPECT_EQ(m.l, c.token);
      EXPECT_FALSE(backend.PopupMenuOpen());
    } else {
      // A refused choice posts nothing and leaves the menu up. It is dismissed and its closing
      // message taken, or the next case would read that message as its own.
      EXPECT_FALSE(Next(m));
      EXPECT_TRUE(backend.PopupMenuOpen());
      ASSERT_TRUE(backend.DismissPopupMenu());
      ASSERT_TRUE(Next(m));
    }
  }
}

TEST_F(PopupStand, CloseWithoutChoicePostsTheTopToken) {
  Message m;
  EXPECT_FALSE(backend.DismissPopupMenu());
  ASSERT_TRUE(ShowPopupMenu(window, MenuWithSubMenu(), PopupAnchor{}));
  // A second menu replaces the first, which closes without a choice.
  ASSERT_TRUE(ShowPopupMenu(window, MenuWithSubMenu(), PopupAnchor{}));
  // This message comes from the replaced menu; the second menu's own follows only after the
  // dismissal below.
  ASSERT_TRUE(Next(m));
  EXPECT_EQ(m.id, msg::UninitMenuPopup);
  EXPECT_EQ(m.w, 11u);
  ASSERT_TRUE(backend.DismissPopupMenu());
  ASSERT_TRUE(Next(m));
  EXPECT_EQ(m.id, msg::UninitMenuPopup);
  EXPECT_FALSE(backend.ChoosePopupItem({0}));  // nothing is up any more
  // The record keeps both menus although both are closed by now.
  ASSERT_EQ(backend.ShownMenus().size(), 2u);
  const PopupMenu& shown = backend.ShownMenus().back().menu;
  EXPECT_EQ(shown.items[0].shortcut, "Ctrl+F");
  EXPECT_TRUE(shown.items[0].radio);
}

TEST_F(PopupStand, RefusedWithoutWindowItemsOrBackend) {
  EXPECT_FALSE(ShowPopupMenu(window + 100, MenuWithSubMenu(), PopupAnchor{}));
  EXPECT_FALSE(ShowPopupMenu(window, PopupMenu{}, PopupAnchor{}));
  SetActiveBackend(nullptr);
  EXPECT_FALSE(ShowPopupMenu(window, MenuWithSubMenu(), PopupAnchor{}));
  EXPECT_TRUE(backend.ShownMenus().empty());
}

// The points run row by row, three to a row: the column is point % 3 and the row point / 3. Point
// 5 is column 2, row 1, so (110, 45), and the offset of 3 and -4 makes it (113, 41).
TEST(PopupAnchorPoint, NineGridPointsWithOffset) {
  const int expected[9][2] = {{10, 20},  {60, 20}, {110, 20}, {10, 45}, {60, 45},
                              {110, 45}, {10, 70}, {60, 70},  {110, 70}};
  for (uint32_t point = 0; point < 9; ++point) {
    PopupAnchor anchor{{10, 20, 100, 50}, point, 3, -4, 0, false};
    int x = 0, y = 0;
    PopupAnchorPoint(anchor, x, y);
    EXPECT_EQ(x, expected[point][0] + 3) << point;
    EXPECT_EQ(y, expected[point][1] - 4) << point;
  }
  // A point past 8 counts as the bottom right corner: 10 + 100 and 20 + 50.
  PopupAnchor past{{10, 20, 100, 50}, 42, 0, 0, 0, false};
  int x = 0, y = 0;
  PopupAnchorPoint(past, x, y);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 70);
}

}  // namespace
}  // namespace plat
