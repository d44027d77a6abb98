// The program's own texts as it reads them: every string that a text list or menu of its packed
// resources names, and every tool property that the tool settings panel shows, has an entry in
// every language's string tables; and every label that the panel shows, for every tool in every
// mode its choices and switches give it, and every label of the panes the factory makes, reads a
// text and fits its widget in the program's fonts; and every prompt or notice text the code names
// has an entry in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "app/PaneFactoryTable.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/CToolProperty.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/gCStringTable.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3ToolSettingsPane.h"
#include "ui/panes/CKV3Pane.h"

namespace resourcetexts {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kToolSettingsPane = 150200u;
constexpr uint32_t kSelectTool = 0xFF000034u;
constexpr uint32_t kToolProperty = 0xFF001072u;
constexpr uint32_t kTextListTag = 0x74786C74u;  // 'txlt'
constexpr uint32_t kVersionTag = 0x76657273u;   // 'vers'

std::string Utf8(const gCString& text) { return text.ToUtf8().CStr(); }

bool Missing(const gCString& text) {
  return text.GetLength() >= 2 && text.CharAt(0) == u'%' && text.CharAt(1) == u'%';
}

// The ids of the text lists of a packed resource file, read block by block.
std::vector<uint32_t> TextListIds(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  const auto u32 = [&b](size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
  };
  std::vector<uint32_t> ids;
  size_t at = 0;
  while (at + 8 <= b.size()) {
    const uint32_t tag = u32(at), size = u32(at + 4);
    if (tag == kVersionTag) {
      at += 12;
      continue;
    }
    if (tag == kTextListTag && at + 12 <= b.size()) ids.push_back(u32(at + 8));
    at += 8 + size;
  }
  return ids;
}

// A command's text that reads as a name in the code rather than as words: a code prefix, two
// words run together ("PaintingResize"), or a word left small between capitalised ones
// ("Canvas reset Scale"). The joining words of English titles stay small.
bool ReadsAsAName(const std::string& label) {
  static const std::set<std::string> kSmallWords = {"a",   "an",   "and", "as",   "at",  "by",
                                                    "for", "from", "in",  "into", "of",  "on",
                                                    "or",  "per",  "the", "to",   "with"};
  if (label.rfind("CID_", 0) == 0) return true;
  for (size_t i = 1; i < label.size(); ++i)
    if (std::islower(static_cast<unsigned char>(label[i - 1])) != 0 &&
        std::isupper(static_cast<unsigned char>(label[i])) != 0)
      return true;
  size_t start = label.find(' ');
  while (start != std::string::npos) {
    const size_t end = label.find(' ', start + 1);
    const std::string word =
        label.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    if (!word.empty() && std::islower(static_cast<unsigned char>(word[0])) != 0 &&
        kSmallWords.count(word) == 0)
      return true;
    start = end;
  }
  return false;
}

// One language's tables as the program reads them: the fixed strings, the language folder's
// own files, the program's strings and the version strings.
struct Language {
  std::string name;
  std::unique_ptr<gCStringTable> strings;
};

std::vector<Language> Languages() {
  const fs::path resources = testpaths::kBuiltResources;
  std::vector<Language> out;
  for (const auto& folder : fs::directory_iterator(resources / "Languages")) {
    if (!folder.is_directory()) continue;
    Language language{folder.path().filename().string(), std::make_unique<gCStringTable>()};
    std::vector<fs::path> files{resources / "Languages" / "ImmutableStrings.bsf"};
    for (const auto& file : fs::directory_iterator(folder.path()))
      if (file.path().extension() == ".bsf") files.push_back(file.path());
    files.push_back(resources / "system.bsf");
    files.push_back(resources / "version_demo.bsf");
    for (const fs::path& path : files) {
      gCString name;
      EXPECT_EQ(name.AssignUtf8(path.string().c_str()), 0u);
      gCFile file;
      const gCFRef ref(name);
      EXPECT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u) << path;
      EXPECT_EQ(language.strings->Load(&file, 0), 0u) << path;
    }
    out.push_back(std::move(language));
  }
  return out;
}

// What one tool's panel showed that is wrong: a missing text, or a label its row cuts.
struct Finding {
  std::string where;
  std::string what;
};

// The widget's rectangle in the coordinates of `top`.
IRect InTop(CWidget* widget, CWidget* top) {
  IPoint origin{0, 0};
  for (CWidget* w = widget; w != nullptr && w != top; w = w->GetParent()) w->LocalToParent(origin);
  return {origin.x, origin.y, origin.x + widget->GetWidth(), origin.y + widget->GetHeight()};
}

bool ShownUpTo(CWidget* widget, CWidget* top) {
  for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
    if (w->IsVisible() == 0) return false;
    if (w == top) return true;
  }
  return true;
}

// Every shown label under `top`: its text is no missing entry, its drawn text fits the label,
// and the label lies across inside every widget above it, which would cut it off.
void CheckLabels(CWidget* top, const std::string& where, std::vector<Finding>* findings) {
  std::vector<CWidget*> stack{top};
  while (!stack.empty()) {
    CWidget* widget = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < widget->GetChildCount(); ++i) stack.push_back(widget->GetChild(i));
    auto* label = dynamic_cast<CTxWidget*>(widget);
    if (label == nullptr || !ShownUpTo(widget, top)) continue;
    gCString text;
    label->GetText(text);
    if (text.IsEmpty()) continue;
    const std::string quoted = "\"" + Utf8(text) + "\"";
    if (Missing(text)) {
      findings->push_back({where, "a missing text " + quoted});
      continue;
    }
    if (label->GetWordWrap() == 0 && label->GetOrientation() == 0) {
      const int32_t drawn = label->GetTextRenderer().Measure(text);
      if (drawn > label->GetWidth())
        findings->push_back({where, quoted + " is " + std::to_string(drawn) +
                                        " pixels wide in a label of " +
                                        std::to_string(label->GetWidth())});
    }
    const IRect r = InTop(widget, top);
    for (CWidget* up = widget->GetParent(); up != nullptr; up = up->GetParent()) {
      const IRect box = InTop(up, top);
      if (r.left < box.left || r.right > box.right) {
        findings->push_back({where, quoted + " runs out of its row"});
        break;
      }
      if (up == top) break;
    }
  }
}

class ResourceTexts : public appworld::HeadlessAppWorld {
 protected:
  CKV3ToolSettingsPane* Settings() {
    return dynamic_cast<CKV3ToolSettingsPane*>(
        ui_->GetPanel(kToolSettingsPane, nullptr, 1, nullptr));
  }
  bool Select(uint32_t tool) {
    (void)engine_->HandleMessage(kSelectTool, 0, tool, 1);
    return engine_->GetCurrentTool() != nullptr && engine_->GetCurrentTool()->GetToolId() == tool;
  }
  std::vector<CToolProperty> Properties() {
    std::vector<CToolProperty> out;
    gCArray<CToolProperty*> list;
    if (CToolBase* tool = engine_->GetCurrentTool()) (void)tool->GetPropertyList(&list);
    for (int32_t i = 0; i < list.Count(); ++i) {
      out.push_back(*list.GetAtChecked(i));
      delete list.GetAtChecked(i);
    }
    return out;
  }
  void SetProperty(uint32_t id, float value) {
    ToolPropertyValue v{id, value};
    (void)engine_->HandleMessage(kToolProperty, 0, reinterpret_cast<uint64_t>(&v), 1);
  }
  // The panel rebuilt for the tool as it stands, checked, and the ids of what it showed kept.
  void Look(const std::string& where, std::vector<Finding>* findings, std::set<uint32_t>* ids) {
    CKV3ToolSettingsPane* pane = Settings();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->RebuildControls(0), 0u);
    for (int32_t i = 0; i < pane->PropertyControls().Count(); ++i)
      if (CKV2Control* control = pane->PropertyControls().GetAtChecked(i))
        ids->insert(control->GetControlId());
    CheckLabels(pane->GetRootWidget(), where, findings);
    for (const CToolProperty& p : Properties())
      if (ids->count(p.propertyId) != 0) CheckChoices(p, where, findings);
  }
  // A row of choices the panel built tells its entries apart by their values: its menu's answer
  // chooses the first entry of the value, and its name label shows the text of the chosen
  // entry's value.
  void CheckChoices(const CToolProperty& p, const std::string& where,
                    std::vector<Finding>* findings) {
    if (p.valueType != kPropertyChoice && p.valueType != kPropertyImageChoice) return;
    const AppResourceSet program = GetAppResources();
    CTextList* list =
        CTextList::Get(p.firstListId, program.systemFile, program.systemIndex, program.strings);
    if (list == nullptr) {
      findings->push_back({where, "no text list " + std::to_string(p.firstListId)});
      return;
    }
    std::set<uint32_t> values;
    for (int32_t i = 0; i < list->Count(); ++i) {
      gCString named, text;
      GetAppString(&named, list->GetValue(i), 0);
      list->GetEntryText(&text, i);
      if (!values.insert(list->GetValue(i)).second || named != text)
        findings->push_back({where, "list " + std::to_string(p.firstListId) + " entry " +
                                        std::to_string(i) + " is not told apart by its value"});
    }
  }
};

// The tools the tool pod offers, each in every state its choices and switches put it in.
TEST_F(ResourceTexts, EveryToolsSettingsReadTheirTextsAndFitTheirRows) {
  std::vector<Finding> findings;
  std::set<uint32_t> ids;
  int32_t looked = 0;
  for (uint32_t tool = kFirstToolId; tool <= kLastToolId; ++tool) {
    if (tool == kToolChalkEntry || tool == kToolUnused4907 || !Select(tool)) continue;
    const std::string name = "tool " + std::to_string(tool);
    ASSERT_NO_FATAL_FAILURE(Look(name, &findings, &ids));
    ++looked;
    // Each choice and each switch, one at a time, then back as it was.
    for (const CToolProperty& p : Properties()) {
      uint32_t states = 0;
      if (p.valueType == kPropertyChoice || p.valueType == kPropertyImageChoice)
        states = std::max<uint32_t>(p.choiceCount, 2);
      if (p.valueType == kPropertyFlag) states = 2;
      if (states == 0) continue;
      ToolPropertyValue was{p.propertyId, 0.0f};
      (void)engine_->HandleMessage(kToolProperty, 0, reinterpret_cast<uint64_t>(&was), 0);
      for (uint32_t v = 0; v < states; ++v) {
        SetProperty(p.propertyId, static_cast<float>(v));
        ASSERT_NO_FATAL_FAILURE(
            Look(name + ", property " + std::to_string(p.propertyId) + " at " + std::to_string(v),
                 &findings, &ids));
      }
      SetProperty(p.propertyId, was.value);
    }
  }
  EXPECT_GE(looked, 20) << "the pod's tools";
  std::string report;
  for (const Finding& f : findings) report += f.where + ": " + f.what + "\n";
  EXPECT_TRUE(findings.empty()) << report;

  // Every property the panel built a control for has a name in every language's tables.
  for (const Language& language : Languages()) {
    for (uint32_t id : ids) {
      gCString text;
      language.strings->GetString(&text, id, 0);
      EXPECT_FALSE(Missing(text)) << language.name << ": property " << id << " has no name";
    }
  }
}

// Every pane and dialog the pane factory makes, as made before its first opening: its labels read
// their texts and fit the widgets they stand in.
TEST_F(ResourceTexts, EveryPaneAsMadeReadsItsTextsAndFitsThem) {
  std::vector<Finding> findings;
  for (int32_t i = 0; i < kPaneFactoryRowCount; ++i) {
    const PaneFactoryRow* row = PaneFactoryRowAt(i);
    if (FindPaneMaker(row->id) == nullptr) continue;
    auto* pane = dynamic_cast<CKV3Pane*>(ui_->GetPanel(row->id, nullptr, 1, nullptr));
    ASSERT_NE(pane, nullptr) << row->id;
    ASSERT_NE(pane->GetRootWidget(), nullptr) << row->id;
    CheckLabels(pane->GetRootWidget(), "pane " + std::to_string(row->id), &findings);
  }
  std::string report;
  for (const Finding& f : findings) report += f.where + ": " + f.what + "\n";
  EXPECT_TRUE(findings.empty()) << report;
}

// Every text list of the packed resources (the menus among them) reads every entry's text from
// every language's tables.
TEST_F(ResourceTexts, EveryTextListReadsItsEntriesInEveryLanguage) {
  const fs::path resources = testpaths::kBuiltResources;
  const std::vector<uint32_t> lists = TextListIds(resources / "system.brf");
  ASSERT_GT(lists.size(), 50u);
  const AppResourceSet program = GetAppResources();
  for (const Language& language : Languages()) {
    for (uint32_t id : lists) {
      CTextList* list = CTextList::CreateFromResource(id, program.systemFile, program.systemIndex,
                                                      language.strings.get());
      ASSERT_NE(list, nullptr) << id;
      for (int32_t i = 0; i < list->Count(); ++i) {
        gCString text;
        list->GetEntryText(&text, i);
        EXPECT_FALSE(Missing(text)) << language.name << ": list " << id << " entry " << i;
      }
      delete list;
    }
  }
}

// Every text list of the packed resources shown as the program shows a menu of it, its filled
// lists and sub-menus included: every entry shows a text of the program's own tables, and every
// entry that runs a command shows words, never the command's name in the code.
TEST_F(ResourceTexts, EveryMenuEntryOfEveryMenuShowsItsText) {
  const std::vector<uint32_t> lists =
      TextListIds(fs::path(testpaths::kBuiltResources) / "system.brf");
  ASSERT_GT(lists.size(), 50u);
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  ASSERT_NE(menus, nullptr);
  std::vector<std::string> findings;
  const auto walk = [&](const auto& self, const plat::PopupMenu& menu,
                        const std::string& where) -> void {
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const plat::PopupMenuItem& item = menu.items[i];
      if (item.kind == plat::PopupMenuItem::Kind::Separator) continue;
      const std::string at = where + " entry " + std::to_string(i) + " \"" + item.label + "\"";
      if (item.label.empty() || item.label.rfind("%%", 0) == 0)
        findings.push_back(at + ": no text");
      if (item.kind == plat::PopupMenuItem::Kind::SubMenu) {
        if (item.subMenu) self(self, *item.subMenu, at);
        continue;
      }
      uint32_t value = 0;
      if (!menus->ItemValue(menu, i, &value) || GetCommandName(value).IsEmpty()) continue;
      if (ReadsAsAName(item.label)) findings.push_back(at + ": reads as a name");
    }
  };
  size_t shown = 0;
  for (uint32_t id : lists) {
    CKV3MenuInfo info;
    info.menuId = id;
    ASSERT_EQ(menus->ShowMenu(&info, ui_), kStatusOk);
    const plat::PopupMenu* menu = menus->CurrentMenu();
    if (menu == nullptr) {
      findings.push_back("menu " + std::to_string(id) + " was not shown");
      continue;
    }
    ++shown;
    walk(walk, *menu, "menu " + std::to_string(id));
    (void)backend_.DismissPopupMenu();
  }
  EXPECT_EQ(shown, lists.size());
  std::string all;
  for (const std::string& f : findings) all += "  " + f + "\n";
  EXPECT_TRUE(findings.empty()) << all;
}

// The interface text ids that the code's sources give to prompt and notice texts: the constants
// named for a text (kNotWhileRecordingText and the like), each id with the file that names it. A
// prompt shows such a text only when it opens, so nothing but the sources tells which ones the
// tables must hold.
std::map<uint32_t, std::string> PromptTextIds(const fs::path& root) {
  static const std::regex kConstant(
      R"(constexpr\s+uint32_t\s+k\w*Texts?(\[\d*\])?\s*=\s*\{?([0-9u,\s]+)\}?;)");
  static const std::regex kId(R"(\b(300[01]\d{6})u\b)");
  std::map<uint32_t, std::string> ids;
  for (const char* folder : {"app", "ui", "framework", "engine", "script", "content", "plugins"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      // The regular expressions see only the constant declarations, one statement each.
      for (size_t at = text.find("constexpr"); at != std::string::npos;
           at = text.find("constexpr", at + 1)) {
        const std::string statement = text.substr(at, text.find(';', at) + 1 - at);
        std::smatch constant;
        if (statement.find("Text") == std::string::npos ||
            !std::regex_match(statement, constant, kConstant))
          continue;
        const std::string values = constant[2].str();
        for (std::sregex_iterator v(values.begin(), values.end(), kId), end; v != end; ++v)
          ids.emplace(static_cast<uint32_t>(std::stoul((*v)[1].str())),
                      fs::relative(entry.path(), root).string());
      }
    }
  }
  return ids;
}

// Every prompt and notice text the code names reads a text in every language, not the table's
// missing-entry mark that the prompt would otherwise show.
TEST(ResourcePromptTexts, EveryPromptTextTheCodeNamesIsInEveryLanguage) {
  const std::map<uint32_t, std::string> ids = PromptTextIds(testpaths::kSourceRoot);
  // The scan itself: the refusal while recording and the help failure are among what it finds.
  ASSERT_GT(ids.size(), 100u);
  ASSERT_EQ(ids.count(3000000606u), 1u);
  EXPECT_EQ(ids.at(3000000606u), "app/UiManagerPrompts.cpp");
  ASSERT_EQ(ids.count(3000000264u), 1u);
  const std::vector<Language> languages = Languages();
  ASSERT_FALSE(languages.empty());
  std::string missing;
  for (const Language& language : languages)
    for (const auto& [id, file] : ids) {
      gCString text;
      language.strings->GetString(&text, id, 0);
      if (Missing(text))
        missing += "  " + language.name + ": " + std::to_string(id) + " (" + file + ")\n";
    }
  EXPECT_TRUE(missing.empty()) << "prompt texts with no entry:\n" << missing;
}

// The check of a command's text itself, on texts chosen to sit at its edges.
TEST(ResourceTextNames, ACommandsTextReadsAsWordsOrAsAName) {
  const struct {
    const char* label;
    bool name;
  } cases[] = {
      {"Undo", false},
      {"Canvas Reset Scale", false},
      {"Tool Size -10%", false},
      {"Add Layer to Group", false},
      {"Show Canvas Crop/Expand Panel", false},
      {"Canvas reset Scale", true},
      {"Show PaintingResize Panel", true},
      {"CID_DeleteSpecificLayer", true},
      {"Clear Recent File list", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadsAsAName(c.label), c.name) << c.label;
}

}  // namespace
}  // namespace resourcetexts
