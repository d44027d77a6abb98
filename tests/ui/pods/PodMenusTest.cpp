// The pods' menus and the menu bar's as the program packs them, shown by the real menu manager:
// every list loads with its texts, a command's entry shows the command's own text, a long press
// on each pod with a menu shows it at the pod without an error box, a choice runs its command,
// and a title chosen from the menu pod's menu opens that title's menu.
#include <string>
#include <vector>

#include "PodWorld.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/pods/CKV3PodMenuBar.h"

namespace podmenustest {
namespace {

constexpr uint32_t kSeparator = 3000000025u;

bool IsCommand(uint32_t value) { return value >= 0xB2DFA041u && value <= 0xB2DFA16Fu; }

class PodMenus : public podtest::PodWorld {
 protected:
  void SetUp() override {
    PodWorld::SetUp();
    const std::string built = testpaths::kBuiltResources;
    gCString path;
    ASSERT_EQ(path.AssignUtf8((built + "/system.brf").c_str()), 0u);
    const gCFRef ref(path);
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    Load(built + "/system.bsf", &strings_);
    Load(built + "/Languages/EN/interface.bsf", &interface_);
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
    GetUiDataManagers().SetMenus(&menus_);
  }
  void TearDown() override {
    if (backend_.PopupMenuOpen()) (void)backend_.DismissPopupMenu();
    PodWorld::TearDown();
    (void)file_.Close();  // read only
  }
  static void Load(const std::string& file, gCStringTable* table) {
    gCString path;
    ASSERT_EQ(path.AssignUtf8(file.c_str()), 0u);
    gCFile stream;
    const gCFRef ref(path);
    ASSERT_EQ(stream.OpenExisting(&ref, FileAccessMode::kRead), 0u) << file;
    ASSERT_EQ(table->Load(&stream, 1), 0u);
  }
  std::u16string InterfaceText(uint32_t id) {
    gCString text;
    interface_.GetString(&text, id, 0);
    return text.Text();
  }
  // The labels of the list's entries as a menu shows them: separators as "-".
  static std::vector<std::string> Labels(const CTextList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
      gCString text;
      list.GetEntryText(&text, i);
      // A sub-menu's entry shows the text before its arrow.
      const int64_t arrow = text.FindOneOf(gCString(u">"));
      if (arrow >= 0) text = text.Left(arrow);
      out.push_back(text.ToUtf8().CStr());
    }
    return out;
  }
  static std::vector<std::string> Labels(const plat::PopupMenu& menu) {
    std::vector<std::string> out;
    for (const plat::PopupMenuItem& item : menu.items)
      out.push_back(item.kind == plat::PopupMenuItem::Kind::Separator ? "-" : item.label);
    return out;
  }
  // Chooses at the path of the menu that is up and hands the posted choice to the manager.
  void Choose(const std::vector<int>& path) {
    ASSERT_TRUE(backend_.ChoosePopupItem(path));
    plat::Message m;
    while (backend_.Queue().TryTake(m))
      if (m.id == plat::msg::MenuCommand) {
        (void)menus_.HandleMenuMessage(m);
        return;
      }
    ADD_FAILURE() << "no choice posted";
  }
  void Hold(uint32_t id) {
    uint32_t held = 0;
    PressPod(id, [this, &held](int tick) {
      if (tick == 1) return true;
      if (held >= 400) return false;
      Advance(10);
      held += 10;
      return true;
    });
  }

  gCFile file_;
  ResourceIndex index_;
  gCStringTable interface_;
  CKV3MenuManager menus_;
};

// The pods' and the bar's menus, and the precise colour pane's mode menu, whose commands show
// their texts from the same strings.
constexpr uint32_t kPodMenus[] = {100000, 100001, 100002, 100003, 100004, 100005, 100008,
                                  100013, 100022, 100029, 100030, 100031, 100033, 100036};

TEST_F(PodMenus, EveryMenuListsItsEntriesWithTheCommandsOwnTexts) {
  for (uint32_t id : kPodMenus) {
    SCOPED_TRACE(id);
    CTextList* list = CTextList::Get(id, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->Count(), 0);
    int32_t commands = 0;
    for (int32_t i = 0; i < list->Count(); ++i) {
      gCString text;
      list->GetEntryText(&text, i);
      const uint32_t value = list->GetValue(i);
      SCOPED_TRACE(text.ToUtf8().CStr());
      EXPECT_FALSE(text.IsEmpty());
      EXPECT_NE(text.Left(2), gCString(u"%%"));
      if (value == kSeparator) {
        EXPECT_EQ(text, gCString(u"-"));
        EXPECT_NE(i, 0);
        EXPECT_NE(i, list->Count() - 1);
        continue;
      }
      if (id == pod_id::kMenuTitles) continue;
      const int64_t arrow = text.FindOneOf(gCString(u">"));
      if (arrow >= 0) {
        // A sub-menu's entry names a list that is there.
        EXPECT_FALSE(text.Left(arrow).IsEmpty());
        EXPECT_NE(CTextList::GetByName(text.MidToEnd(arrow + 1), nullptr, nullptr, nullptr),
                  nullptr);
        continue;
      }
      // An entry standing for a command no menu carries by its id runs a command of the table.
      if (const uint32_t command = CKV3MenuManager::StandInCommand(value)) {
        EXPECT_FALSE(GetCommandName(command).IsEmpty()) << value;
        continue;
      }
      // Every other entry is a command of the table, shown with the interface's text of it.
      ASSERT_TRUE(IsCommand(value)) << value;
      EXPECT_FALSE(GetCommandName(value).IsEmpty());
      EXPECT_EQ(std::u16string(text.Text()), InterfaceText(value));
      ++commands;
    }
    if (id != pod_id::kMenuTitles) {
      EXPECT_GT(commands, 0);
    }
  }
  // The bar's titles are the five values its presses expect, in order.
  CTextList* titles = CTextList::Get(pod_id::kMenuTitles, nullptr, nullptr, nullptr);
  ASSERT_NE(titles, nullptr);
  ASSERT_EQ(titles->Count(), 5);
  for (int32_t i = 0; i < 5; ++i)
    EXPECT_EQ(titles->GetValue(i), pod_id::kFirstMenuTitle + static_cast<uint32_t>(i));
  EXPECT_EQ(Labels(*titles),
            (std::vector<std::string>{"File", "Edit", "Canvas", "Window", "Help"}));
  // The tool menu holds every tool the tool pod can show but the two that keep its icon.
  CTextList* tools = CTextList::Get(pod_id::kToolMenu, nullptr, nullptr, nullptr);
  ASSERT_NE(tools, nullptr);
  for (uint32_t command = kToolCommandGroup; command <= kLastToolCommand; ++command) {
    bool listed = false;
    for (int32_t i = 0; i < tools->Count(); ++i) listed = listed || tools->GetValue(i) == command;
    const bool keepsIcon = command == 0xB2DFA081u || command == 0xB2DFA082u;  // Rotate, Scale
    EXPECT_EQ(listed, !keepsIcon) << command;
  }
}

TEST_F(PodMenus, ALongPressShowsThePodsMenuAtThePodWithoutAnErrorBox) {
  Build();
  CImage tracing(10, 10);
  struct Case {
    uint32_t pod;
    uint32_t menu;
    bool anchored;
  };
  const Case cases[] = {
      {pod_id::kSettings, pod_id::kSettingsMenu, true},
      {pod_id::kTool, pod_id::kToolMenu, true},
      {pod_id::kLayer, pod_id::kLayerMenu, false},
      {pod_id::kTrace, pod_id::kTraceMenu, true},
      {pod_id::kRefs, pod_id::kRefsMenu, true},
      {pod_id::kSamples, pod_id::kSamplesMenu, true},
      {pod_id::kColour, pod_id::kColourMenu, true},
      {pod_id::kMenu, pod_id::kMenuTitles, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pod);
    // The colour pod's menu is the one of a tracing image with auto trace on.
    engine_.tracing = c.pod == pod_id::kColour ? &tracing : nullptr;
    engine_.autoTrace = c.pod == pod_id::kColour ? 1 : 0;
    const size_t before = backend_.ShownMenus().size();
    Hold(c.pod);
    EXPECT_TRUE(host_.errors.empty());
    ASSERT_EQ(backend_.ShownMenus().size(), before + 1);
    const plat::PopupMenu& shown = backend_.ShownMenus().back().menu;
    CTextList* list = CTextList::Get(c.menu, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Labels(shown), Labels(*list));
    ASSERT_TRUE(backend_.DismissPopupMenu());
  }
  engine_.tracing = nullptr;
  engine_.autoTrace = 0;
}

TEST_F(PodMenus, AChoiceRunsItsCommandAndATitleOpensItsMenu) {
  Build();
  Hold(pod_id::kTool);
  ASSERT_TRUE(backend_.PopupMenuOpen());
  host_.commands.clear();
  Choose({1});  // the pencil
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{0xB2DFA070u}));
  // The menu pod's menu lists the titles; choosing one opens the title's own menu at the pod.
  const uint32_t edit = pod_id::kFirstTitleMenu + 1;
  Hold(pod_id::kMenu);
  ASSERT_TRUE(backend_.PopupMenuOpen());
  const size_t before = backend_.ShownMenus().size();
  Choose({1});
  ASSERT_EQ(backend_.ShownMenus().size(), before + 1);
  CTextList* list = CTextList::Get(edit, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Labels(backend_.ShownMenus().back().menu), Labels(*list));
  EXPECT_EQ(Labels(backend_.ShownMenus().back().menu).front(), "Undo");
  host_.commands.clear();
  Choose({0});
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{0xB2DFA09Du}));  // Undo
  EXPECT_TRUE(host_.errors.empty());
  // Another menu's choice of the same value is not the manager's to take.
  EXPECT_EQ(
      pods_->HandleMessage(pod_msg::kMenuChoice, pod_id::kToolMenu, pod_id::kFirstMenuTitle, 1), 0);
  EXPECT_EQ(pods_->HandleMessage(pod_msg::kMenuChoice, pod_id::kMenuTitles, 0xB2DFA1FCu, 1), 0);
}

// The program's packed menu bar: a press on each title shows that title's menu at the title,
// and the bar's titles read as the list gives them.
TEST_F(PodMenus, APressOnEachTitleShowsItsMenuAtTheTitle) {
  (void)RegisterTxEdWidgetKind();  // the zoom editor's kind; already there is no failure
  Build();
  CKV3PodMenuBar bar;
  ASSERT_EQ(bar.Create(pods_.get(), container_, 0), 0u);
  ASSERT_EQ(bar.Open(0, 1, 0, pods_.get()), 0u);
  const char* const titles[] = {"File", "Edit", "Canvas", "Window", "Help"};
  for (uint32_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(titles[k]);
    CKV2Control* title = bar.FindControl(pod_id::kFirstMenuTitle + k);
    ASSERT_NE(title, nullptr);
    auto* label = dynamic_cast<CTxWidget*>(title->GetWidget()->FindChildById(109106u));
    ASSERT_NE(label, nullptr);
    gCString text;
    label->GetText(text);
    EXPECT_EQ(std::string(text.ToUtf8().CStr()), titles[k]);
    CWidget* widget = title->GetWidget();
    IPoint at{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToWindow(at);
    root_->WindowToLocal(at);
    PointAt(at.x, at.y);
    const size_t before = backend_.ShownMenus().size();
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    CWidget* handledBy = nullptr;
    (void)root_->HandleLeftButtonDown(handledBy, at);
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    EXPECT_EQ(handledBy, widget);
    ASSERT_EQ(backend_.ShownMenus().size(), before + 1);
    // Anchored at the title where the window's client area shows it (the backdrop's window
    // frame is the screen's).
    IRect r{0, 0, widget->GetWidth(), widget->GetHeight()};
    widget->LocalToWindowRect(r);
    int originX = 0, originY = 0;
    ASSERT_TRUE(backend_.GetClientOrigin(window_->GetHandle(), originX, originY));
    r = {r.left - originX, r.top - originY, r.right - originX, r.bottom - originY};
    const plat::PopupAnchor& anchor = backend_.ShownMenus().back().anchor;
    EXPECT_EQ(anchor.rect.x, r.left);
    EXPECT_EQ(anchor.rect.y, r.top);
    EXPECT_EQ(anchor.rect.width, r.right - r.left);
    EXPECT_EQ(anchor.rect.height, r.bottom - r.top);
    EXPECT_EQ(anchor.point, pod_id::kMenuPlacement);
    CTextList* list = CTextList::Get(pod_id::kFirstTitleMenu + k, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Labels(backend_.ShownMenus().back().menu), Labels(*list));
    ASSERT_TRUE(backend_.DismissPopupMenu());
  }
  EXPECT_TRUE(host_.errors.empty());
  (void)bar.Close(0, 0, 0);
}

// The plain pods of the packed resources show their captions beside their icons, fitted at the
// caption's own size.
TEST_F(PodMenus, ThePlainPodsShowTheirCaptionsAtFullSize) {
  struct Case {
    uint32_t pod;
    const char16_t* caption;
  };
  const Case cases[] = {{pod_id::kStencils, u"Stencils"},
                        {pod_id::kStickers, u"Stickers"},
                        {pod_id::kSettings, u"Settings"},
                        {pod_id::kPresets, u"Presets"},
                        {pod_id::kSamples, u"Samples"}};
  CKV3PodManager packed;
  ASSERT_EQ(packed.Build(root_), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pod);
    CKV3Pod* pod = packed.FindPod(c.pod);
    ASSERT_NE(pod, nullptr);
    CTxWidget* caption = pod->GetCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_NE(caption->IsVisible(), 0u);
    gCString text;
    caption->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), c.caption);
    EXPECT_EQ(caption->GetPointSize(), 11.0f);  // it fits: no step shrank it
    EXPECT_EQ(caption->GetPosition().y, 3);     // where an 11-point caption sits
    // Beside the icon and inside the pod.
    CWidget* icon = pod->GetWidget()->FindChildById(pod_id::kIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_GE(caption->GetPosition().x, icon->GetContentBounds().right);
    EXPECT_LE(caption->GetPosition().x + caption->GetWidth(), pod->GetWidget()->GetWidth());
  }
}

}  // namespace
}  // namespace podmenustest
