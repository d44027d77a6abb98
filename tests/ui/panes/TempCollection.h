#pragma once
// A resource collection over folders of the test's own: a category per name under a user root
// (and an empty program root) in a temporary folder that goes with the object.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gCFolderRef.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace tempcollection {

inline gCString FolderText(const std::filesystem::path& folder) {
  const std::string text = folder.string() + "/";
  return gCString(std::u16string(text.begin(), text.end()).c_str());
}

class TempCollection {
 public:
  // Every file is an item of the categories.
  TempCollection(const std::string& name, const std::vector<std::string>& categories)
      : dir_(std::filesystem::temp_directory_path() /
             ("kolvane-" + name + "-" +
              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(dir_);
    for (const std::string& category : categories)
      std::filesystem::create_directories(dir_ / "user" / category);
    std::filesystem::create_directories(dir_ / "program");
    collection_ = std::make_unique<CKV3ResourceCollection>();
    collection_->rootIsCategory = 0;
    collection_->SetFileFilterCallback([](gCStream*, CKV3ResourceCategory*) { return 1u; });
    gCFolderRef program, user;
    EXPECT_EQ(program.SetPath(FolderText(dir_ / "program")), 0u);
    EXPECT_EQ(user.SetPath(FolderText(dir_ / "user")), 0u);
    EXPECT_EQ(collection_->Init(0, nullptr, &program, &user, 1, kNoCollectionRecord), 0u);
  }
  ~TempCollection() {
    collection_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempCollection(const TempCollection&) = delete;
  TempCollection& operator=(const TempCollection&) = delete;

  CKV3ResourceCollection* Get() const { return collection_.get(); }
  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path User(const std::string& category) const { return dir_ / "user" / category; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<CKV3ResourceCollection> collection_;
};

}  // namespace tempcollection
