#pragma once
// The library panes' test world: the dialogs' world with a program root and a user root in a
// temporary folder, a collection over them that takes PNG files, PNG items our own writer made,
// a menu manager and a UI host that keeps the commands, the questions and the error boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "platform/PopupMenu.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/ResourcePane.h"
#include "ui/panes/DialogTestSupport.h"

namespace librarypanetest {

inline uint64_t LP(const void* p) { return reinterpret_cast<uint64_t>(p); }

inline std::string LibUtf8(const gCString& text) {
  std::string out;
  for (int64_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text.CharAt(i));
  return out;
}

class LibraryHost : public dialogtest::DialogHost {
 public:
  struct Sent {
    uint32_t id;
    uint32_t question;  // a yes/no dialog's id
    int64_t customIndex;
    std::u16string defaultText;
    void* parameters;
    uint32_t value;  // the u32 a command's parameter points to, read as it ran
  };
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    Sent s{id, 0, -1, {}, parameters, 0};
    if (id == 0xB2DFA1A5u) s.value = CommandValueOf(parameters);
    if (onCommand) onCommand(id, parameters);
    if (id == resource_pane_ids::kCmdShowYesNo && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3YesNoDialogSetup*>(parameters);
      s.question = setup->questionId;
      if (const CKV4DialogCustomData* d = FindCommandParam(setup->customItems, 0xB2DFA1EDu))
        s.customIndex = d->value;
    }
    if (id == resource_pane_ids::kCmdShowStringPrompt && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3StringPromptSetup*>(parameters);
      s.defaultText = setup->defaultText.Text();
      if (const CKV4DialogCustomData* d = FindCommandParam(setup->customItems, 0xB2DFA1E8u))
        s.customIndex = d->value;
      lastValidator = setup->validator;
    }
    sent.push_back(s);
    if (id == resource_pane_ids::kCmdShowYesNo || id == resource_pane_ids::kCmdShowStringPrompt)
      return 0;  // the test answers for the user
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({code, text.Text()});
  }
  uint32_t GetInterfaceTint() const override { return tint; }
  void ClosePopupPanel() override { ++popupsClosed; }
  int popupsClosed = 0;
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> out;
    for (const Sent& s : sent) out.push_back(s.id);
    return out;
  }
  std::vector<Sent> sent;
  std::vector<std::pair<gCStatus, std::u16string>> errors;
  StringPromptValidator lastValidator;
  std::function<void(uint32_t, void*)> onCommand;
  uint32_t tint = 0xFF3C8C50u;
};

// A library kind over the world's collection.
template <typename Kind>
class OverCollection : public Kind {
 public:
  CKV3ResourceCollection* GetCollection() override { return collection; }
  CKV3ResourceCollection* collection = nullptr;
};

// A dialog pane as the yes/no dialog and the prompt come back: its id and custom data.
class AnswerPane : public CKV3Pane {
 public:
  AnswerPane(uint32_t id, uint32_t key, int64_t value) {
    paneId = id;
    (void)AddCustomData(&CustomData(), key, value);
  }
};

inline uint32_t LibraryPngTest(gCStream* file, CKV3ResourceCategory*) {
  uint8_t head[4] = {};
  uint64_t got = 0;
  if (file->ReadCounted(head, 4, &got) != kStatusOk || got != 4) return 0;
  return head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
}

class LibraryWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&host_);
    GetUiDataManagers().SetMenus(&menus_);
    program_ = temp_.Path() + "/program/Lib/";
    user_ = temp_.Path() + "/data/Lib/";
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(user_);
  }
  void TearDown() override {
    pane_.reset();
    collection_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    DialogWorld::TearDown();
  }
  // A w x h PNG of one colour, written by our own encoder.
  static void Png(const std::string& path, int32_t w, int32_t h, uint32_t colour) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CImage image(w, h);
    auto* p = reinterpret_cast<uint32_t*>(image.GetPixels());
    for (int64_t i = 0; i < int64_t{image.GetPixelsPerRow()} * h; ++i) p[i] = colour;
    gCFRef file;
    (void)file.SetPath(Text(path));
    ASSERT_EQ(SaveImageToFile(file, &image, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  }
  static gCString Text(const std::string& s) {
    gCString out;
    (void)out.AssignUtf8(s.c_str());
    return out;
  }
  // A collection over the two roots whose file test is `test`, scanned now.
  void UseCollection(CKV3ResourceCollection::FileTest test) {
    collection_ = std::make_unique<CKV3ResourceCollection>();
    collection_->rootIsCategory = 0;
    collection_->SetFileFilterCallback(std::move(test));
    gCFolderRef p, u;
    (void)p.SetPath(Text(program_));
    (void)u.SetPath(Text(user_));
    EXPECT_EQ(collection_->Init(0, nullptr, &p, &u, 1, kNoCollectionRecord), kStatusOk);
  }
  CKV3ResourceCollection& Collection() {
    if (!collection_) UseCollection(LibraryPngTest);
    return *collection_;
  }
  template <typename Kind>
  OverCollection<Kind>* Open(gCCmdTarget* owner = nullptr, uint32_t asPopup = 2) {
    auto pane = std::make_unique<OverCollection<Kind>>();
    pane->collection = &Collection();
    if (asPopup != 2) pane->popup = asPopup;
    const gCStatus made = pane->Create(owner != nullptr ? owner : &owner_, root_, 0);
    EXPECT_EQ(made, 0u);
    if (made != 0) return nullptr;
    EXPECT_EQ(pane->Open(0, 0, 0, owner != nullptr ? owner : &owner_), 0u);
    OverCollection<Kind>* raw = pane.get();
    pane_ = std::move(pane);
    return raw;
  }
  uint32_t CategoryId(const char* name) { return Collection().FindCategory(Text(name)); }
  // The grid's cells (not the filler) with their places.
  std::vector<IPoint> CellPlaces(CKV3ResourcePane& pane) {
    std::vector<IPoint> out;
    for (CKV2Button* c : pane.ItemControls()) out.push_back(c->GetWidget()->GetPosition());
    return out;
  }
  // The shown menu's labels, and which of them are greyed.
  std::vector<std::pair<std::string, bool>> Shown() {
    std::vector<std::pair<std::string, bool>> out;
    if (const plat::PopupMenu* menu = menus_.CurrentMenu())
      for (const plat::PopupMenuItem& item : menu->items)
        if (item.kind == plat::PopupMenuItem::Kind::Plain)
          out.push_back({item.label, !item.enabled});
    return out;
  }
  std::vector<std::string> ItemNames(CKV3ResourcePane& pane) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < pane.ItemCount(); ++i) {
      gCString name;
      pane.ItemAt(i)->GetName(&name);
      out.push_back(LibUtf8(name));
    }
    return out;
  }

  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
  std::string program_, user_;
  LibraryHost host_;
  CKV3MenuManager menus_;
  std::unique_ptr<CKV3ResourceCollection> collection_;
  std::unique_ptr<CKV3ResourcePane> pane_;
};

}  // namespace librarypanetest
