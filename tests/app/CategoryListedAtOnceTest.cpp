// A category made from a panel's menu, its name typed into the real prompt, shows in that open
// panel's list at once: the sticker and stencil libraries' category lists and the tool presets
// panel's category list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "PaneCaptions.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/panels/CKV3ToolPresetsPane.h"
#include "ui/panels/ResourcePane.h"
#include "ui/panes/CStringPrompt.h"

namespace categorylisted {
namespace {

constexpr PaneId kPromptPane = 101000;

class CategoryListedAtOnce : public appworld::HeadlessAppWorld {
 protected:
  // The command's prompt as the program opens it, the name typed and OK pressed.
  void AddThroughPrompt(uint32_t command, const char16_t* name) {
    (void)ui_->HandleCommand(command, nullptr, nullptr);
    auto* prompt = dynamic_cast<CStringPrompt*>(ui_->GetPanel(kPromptPane, nullptr, 0, nullptr));
    ASSERT_NE(prompt, nullptr) << "the command asked for no name";
    ASSERT_NE(prompt->open, 0u);
    CTxEdWidget* field = prompt->GetField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->SetText(gCString(name), 1, 0), kStatusOk);
    ASSERT_EQ(prompt->Accept(), kStatusOk);
  }
  static std::vector<std::string> Listed(const CKV3ResourcePane& pane) {
    return panecaptions::CategoryCaptions(pane);
  }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
      if (n == name) return true;
    return false;
  }
};

TEST_F(CategoryListedAtOnce, TheLibraryPanelsListTheNewCategory) {
  struct Row {
    uint32_t toggle;
    PaneId pane;
    uint32_t add;
    const char16_t* name;
  };
  const Row rows[] = {
      {0xB2DFA0B6u, 124100, 0xB2DFA109u, u"Birds"},   // "Add Sticker Category"
      {0xB2DFA0B7u, 124000, 0xB2DFA107u, u"Curves"},  // "Add Stencil Category"
  };
  for (const Row& row : rows) {
    const std::string name = gCString(row.name).ToUtf8().CStr();
    SCOPED_TRACE(name);
    (void)ui_->HandleCommand(row.toggle, nullptr, nullptr);
    auto* pane = dynamic_cast<CKV3ResourcePane*>(ui_->GetPanel(row.pane, nullptr, 0, nullptr));
    ASSERT_NE(pane, nullptr);
    ASSERT_FALSE(Has(Listed(*pane), name));
    ASSERT_NO_FATAL_FAILURE(AddThroughPrompt(row.add, row.name));
    EXPECT_TRUE(Has(Listed(*pane), name)) << "the open panel does not list it";
    (void)ui_->HandleCommand(row.toggle, nullptr, nullptr);
  }
}

TEST_F(CategoryListedAtOnce, TheToolPresetsPanelListsTheNewCategory) {
  (void)ui_->HandleCommand(0xB2DFA0B4u, nullptr, nullptr);  // "Toggle Presets Panel"
  auto* pane = dynamic_cast<CKV3ToolPresetsPane*>(ui_->GetPanel(112160, nullptr, 0, nullptr));
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->GetCategoryPopup(), nullptr);
  const auto listed = [pane](const std::string& name) {
    const CTextList* list = pane->GetCategoryPopup()->GetList();
    for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) {
      gCString text;
      list->GetEntryText(&text, i);
      if (name == text.ToUtf8().CStr()) return true;
    }
    return false;
  };
  ASSERT_FALSE(listed("Sketches"));
  ASSERT_NO_FATAL_FAILURE(AddThroughPrompt(0xB2DFA10Du, u"Sketches"));  // "Add Preset Category"
  EXPECT_TRUE(listed("Sketches")) << "the open panel does not list it";
}

}  // namespace
}  // namespace categorylisted
