// The tool panes' makers in the pane factory's registry: each id makes its own pane, with the
// flags and trees its Part gives it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/backbone/uihost/UiHost.h"
#include "ui/panes/CKV3AddPresetDialog.h"
#include "ui/panes/CKV3CustomPresetIconCreator.h"
#include "ui/panes/CKV3ShadowEditPane.h"
#include "ui/panes/CKV4AddToCategoryDialog.h"
#include "ui/panes/CKV4FontPicker.h"
#include "ui/panes/CKV4GridSettingsPane.h"
#include "ui/panes/ToolPaneMakers.h"

namespace {

// One plain function per pane type, so the table can hold the type check as a pointer. A null
// object or one of another type gives false.
template <typename P>
bool IsToolPane(CKV3UIBaseObject* object) {
  return dynamic_cast<P*>(object) != nullptr;
}

TEST(ToolPaneMakers, EachIdMakesItsPane) {
  struct Case {
    PaneId id;
    bool (*is)(CKV3UIBaseObject*);
    uint32_t modal;
    uint32_t tree;  // the pane id, or a control pane's content id
    uint32_t embedded;
  };
  // In each row the tree equals the id. The grid settings are the one pane that is not modal, and
  // the icon creator is the one that is embedded.
  const Case cases[] = {
      {128200, &IsToolPane<CKV3AddPresetDialog>, 1, 128200, 0},
      {128300, &IsToolPane<CKV3CustomPresetIconCreator>, 1, 128300, 1},
      {150900, &IsToolPane<CKV4AddToCategoryDialog>, 1, 150900, 0},
      {151400, &IsToolPane<CKV4GridSettingsPane>, 0, 151400, 0},
      {151600, &IsToolPane<CKV4FontPicker>, 1, 151600, 0},
      {124850, &IsToolPane<CKV3ShadowEditPane>, 1, 124850, 0},
  };
  ASSERT_EQ(RegisterToolPaneMakers(), kStatusOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const PaneMaker maker = FindPaneMaker(c.id);
    ASSERT_NE(maker, nullptr);
    // The maker returns a bare pointer, and the test owns the object from here on.
    std::unique_ptr<CKV3UIBaseObject> made(maker(c.id));
    ASSERT_TRUE(made);
    EXPECT_TRUE(c.is(made.get()));
    auto* pane = dynamic_cast<CKV3Pane*>(made.get());
    ASSERT_NE(pane, nullptr);
    auto* control = dynamic_cast<CKV3ControlPane*>(pane);
    EXPECT_EQ(control != nullptr ? control->contentId : pane->paneId, c.tree);
    EXPECT_EQ(pane->modal, c.modal);
    EXPECT_EQ(pane->embedded, c.embedded);
  }
  // A null maker takes the place of each one registered above, so the registrations do not carry
  // over into other tests of the same process.
  for (const Case& c : cases) ASSERT_EQ(RegisterPaneMaker(c.id, nullptr), kStatusOk);
}

}  // namespace
