/*
 * Gives data manager tests a fixture whose doubles stand in for the interface host and the two
 * command targets. A message or command that a manager sends is appended to a vector first and
 * then passed to an optional hook, so a test can check the order of the traffic or react in the
 * middle of it. Set-up puts the doubles and the resource set in place on top of the base stand,
 * and tear-down takes them away before the base goes down. Error boxes are read back as UTF-8
 * text.
 */
#pragma once
// The stand of the library tests: the data managers' headless program, with resource pools for
// menu lists, a UI target and an engine target that note every message, and an interface host
// that notes the commands it is asked to run.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UiDataTestSupport.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"

namespace librarytest {

using uidatatest::PathOf;
using uidatatest::Text;
using uidatatest::Utf8;

struct NotedMessage {
  uint32_t id;
  uint64_t a;
  uint64_t b;
};

class NotingTarget final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    messages.push_back({id, a, b});
    // The message is noted before the hook runs, so messages the hook causes in turn are listed
    // after the one that set them off.
    if (onMessage) onMessage(id, a, b);
    return 0;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const NotedMessage& m : messages) ids.push_back(m.id);
    return ids;
  }
  std::vector<NotedMessage> messages;
  std::function<void(uint32_t, uint64_t, uint64_t)> onMessage;
};

struct NotedCommand {
  uint32_t id;
  // Only the pointer is kept; a test that needs what it points to must read it in onCommand, while
  // the call lasts.
  void* parameters;
  gCCmdTarget* sender;
};

class CommandHost final : public uidatatest::RecordingUiHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back({id, parameters, sender});
    if (onCommand) onCommand(id, parameters, sender);
    return 0;
  }
  gCString GetUiString(uint32_t id, uint32_t) override { return Text("ui " + std::to_string(id)); }
  std::vector<NotedCommand> commands;
  std::function<void(uint32_t, void*, gCCmdTarget*)> onCommand;
};

class LibraryStand : public uidatatest::DataStand {
 protected:
  void SetUp() override {
    DataStand::SetUp();
    SetUiHost(&commandHost);
    AppResourceSet set;
    set.strings = &app->GetStringTable();
    set.pools = pools;
    SetAppResources(&set);
    SetUICommandTarget(&ui);
    SetEngineCommandTarget(&engine);
    // Empties the list that Reported reads, so boxes left by an earlier test are not counted in
    // this one.
    HeadlessMessageBoxes().Clear();
  }
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    SetAppResources(nullptr);
    // The pools are emptied only after the resource set is withdrawn, so no lookup through it can
    // meet a half-emptied pool.
    for (CResourcePool& pool : pools) pool.RemoveAll();
    DataStand::TearDown();
  }

  // The texts of the error boxes shown so far.
  static std::vector<std::string> Reported() {
    std::vector<std::string> texts;
    for (const gCHeadlessMessageBoxes::Box& box : HeadlessMessageBoxes().Shown()) {
      gCString text;
      (void)text.AssignN(box.text.data(), static_cast<int64_t>(box.text.size()));
      texts.push_back(Utf8(text));
    }
    return texts;
  }
  static bool ReportedText(const std::string& part) {
    for (const std::string& text : Reported())
      if (text.find(part) != std::string::npos) return true;
    return false;
  }

  static void Touch(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // when Touch returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string Slurp(const std::string& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file; Exists tells
    // the two apart.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
  static gCFolderRef Folder(const std::string& path) {
    gCFolderRef folder;
    (void)folder.SetPath(Text(path));
    return folder;
  }

  CResourcePool pools[kResourcePoolCount];
  NotingTarget ui;
  NotingTarget engine;
  CommandHost commandHost;
};

}  // namespace librarytest
