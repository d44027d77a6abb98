#pragma once
// What the list controls' tests share: a menu shower that records each request and answers as
// the user would, text lists of our own in the pool, and widget trees written in the resource
// packer's JSON, packed by its own parser into a file the application reads as its own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"

namespace controltest {
namespace rowfake {

class RecordingMenus : public ControlMenuShower {
 public:
  gCStatus ShowMenu(const ControlMenuRequest& request) override {
    requests.push_back(request);
    if (answer && request.owner != nullptr)
      (void)request.owner->HandleMessage(control_msg::kPopupCommand, request.menuId, *answer, 1);
    return kStatusOk;
  }
  std::vector<ControlMenuRequest> requests;
  std::optional<uint64_t> answer;
};

inline CTextList* PoolTextList(CResourcePool* pools, uint32_t id,
                               std::vector<std::pair<const char16_t*, uint32_t>> entries) {
  auto* list = new CTextList();
  list->SetId(id);
  for (const auto& [text, value] : entries) EXPECT_EQ(list->AddEntry(gCString(text), value), 0u);
  EXPECT_EQ(pools[0].Add(list), 0u);
  return list;
}

// Packs the trees into `file` and makes it the application's resource file. Set the strings
// first: setting them puts the resource set back without a file.
inline void InstallPackedTrees(std::vector<const char*> trees, gCMemFile& file,
                               ResourceIndex& index) {
  Manifest manifest;
  manifest.version = 3;
  std::string error;
  for (const char* tree : trees)
    ASSERT_TRUE(ParseWidgetSource("controls", tree, &manifest.blocks, &error)) << error;
  ASSERT_TRUE(CheckWidgetBlocks(manifest.blocks, &error)) << error;
  ASSERT_EQ(WriteManifest(manifest, &file), 0u);
  ASSERT_EQ(LoadResourceIndex(&index, &file), 0u);
  AppResourceSet set = GetAppResources();
  set.systemFile = &file;
  set.systemIndex = &index;
  SetAppResources(&set);
}

}  // namespace rowfake
}  // namespace controltest
