// The dialogs' makers in the pane factory's registry: each id makes its own pane.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "engine/backbone/uihost/UiHost.h"
#include "ui/panes/CBlurDlg.h"
#include "ui/panes/CContrastDlg.h"
#include "ui/panes/CEULAPrompt.h"
#include "ui/panes/CKV2Busy.h"
#include "ui/panes/CKV2Progress.h"
#include "ui/panes/CKV3About.h"
#include "ui/panes/CKV3YesNoDialog.h"
#include "ui/panes/CMLStringPrompt.h"
#include "ui/panes/CSavePrompt.h"
#include "ui/panes/CSimpleNoiseDialog.h"
#include "ui/panes/CStringPrompt.h"
#include "ui/panes/DialogPaneMakers.h"

namespace {

// Walks a table of pane ids, fetches the maker of each from the registry and checks the pane it
// makes. Is<P> turns a class check into a plain function pointer, so that one table can cover
// unrelated pane classes. The makers have to be registered before the first lookup, and null
// makers are registered for the same ids at the end, because the registry is shared beyond this
// test.
template <typename P>
bool Is(CKV3UIBaseObject* object) {
  return dynamic_cast<P*>(object) != nullptr;
}

TEST(DialogPaneMakers, EachIdMakesItsPane) {
  struct Case {
    PaneId id;
    bool (*is)(CKV3UIBaseObject*);
    // The expected modal flag is 0 for the busy and progress panes and 1 for the others in the
    // table.
    uint32_t modal;
  };
  const Case cases[] = {
      {124800, &Is<CKV3YesNoDialog>, 1},    {101000, &Is<CStringPrompt>, 1},
      {129500, &Is<CMLStringPrompt>, 1},    {1000, &Is<CSavePrompt>, 1},
      {106000, &Is<CKV2Busy>, 0},           {106500, &Is<CKV2Progress>, 0},
      {151800, &Is<CEULAPrompt>, 1},        {127500, &Is<CKV3About>, 1},
      {122120, &Is<CBlurDlg>, 1},           {122121, &Is<CContrastDlg>, 1},
      {122122, &Is<CSimpleNoiseDialog>, 1},
  };
  ASSERT_EQ(RegisterDialogPaneMakers(), kStatusOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const PaneMaker maker = FindPaneMaker(c.id);
    ASSERT_NE(maker, nullptr);
    // The maker hands over a raw pointer that the caller owns; the unique_ptr deletes the pane at
    // the end of each pass.
    std::unique_ptr<CKV3UIBaseObject> made(maker(c.id));
    ASSERT_TRUE(made);
    EXPECT_TRUE(c.is(made.get()));
    // Create is not called, so the id, the modal flag and the menu value checked below must
    // already be set when the maker returns.
    auto* pane = dynamic_cast<CKV3Pane*>(made.get());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetPaneId(), c.id);
    EXPECT_EQ(pane->modal, c.modal);
    EXPECT_EQ(pane->titleBarMenu, 0u);
  }
  for (const Case& c : cases) ASSERT_EQ(RegisterPaneMaker(c.id, nullptr), kStatusOk);
}

}  // namespace
