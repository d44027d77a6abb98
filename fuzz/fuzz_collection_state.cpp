// Reads arbitrary bytes as a resource collection's state record. No input may crash or hang;
// the recent list never holds a file the file test refuses.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzLibrarySupport.h"
#include "FuzzSeeds.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace {

// A library of two categories in a folder of this run's own.
std::string& LibraryFolder() {
  // Runs once per process, so every input shares one folder. An empty string means it could not be
  // made, which the entry point tests before anything else uses the path.
  static std::string folder = [] {
    std::string path = "/tmp/kv-fuzz-library-XXXXXX";
    if (const char* tmp = getenv("TMPDIR"); tmp && *tmp == '/')
      path = std::string(tmp) + "/kv-fuzz-library-XXXXXX";
    // mkdtemp replaces the X's inside path itself, so from here on path names the folder that was
    // really created.
    if (mkdtemp(path.data()) == nullptr) return std::string();
    for (const char* name : {"/Program/Oils/a.txt", "/Program/Oils/b.txt", "/User/Mine/c.txt"}) {
      // The parent is everything before the last slash: /Program/Oils/a.txt gives /Program/Oils,
      // which must exist before fopen can create the file.
      const std::string file = path + name;
      gCFolderRef parent;
      gCString text;
      (void)text.AssignUtf8(file.substr(0, file.rfind('/')).c_str());
      (void)parent.SetPath(text);
      (void)parent.Create();
      if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fputs("ok", f);
        std::fclose(f);
      }
    }
    return path;
  }();
  return folder;
}

// Accepts a file whose first two bytes are "ok"; a shorter one fails on the count. The category is
// ignored, so the final check can pass null.
uint32_t OkTest(gCStream* file, CKV3ResourceCategory*) {
  char head[2] = {};
  uint64_t got = 0;
  return file->ReadCounted(head, 2, &got) == kStatusOk && got == 2 && head[0] == 'o' &&
         head[1] == 'k';
}

// The seeds and the fuzzed collection are both set up here, so they see the same folders under the
// same file test.
void Bind(CKV3ResourceCollection& collection) {
  collection.SetFileFilterCallback(OkTest);
  gCString programText, userText;
  (void)programText.AssignUtf8((LibraryFolder() + "/Program/").c_str());
  (void)userText.AssignUtf8((LibraryFolder() + "/User/").c_str());
  gCFolderRef program, user;
  (void)program.SetPath(programText);
  (void)user.SetPath(userText);
  (void)collection.Init(0, nullptr, &program, &user, 0, kNoCollectionRecord);
}

void WriteSeeds() {
  CKV3ResourceCollection collection;
  Bind(collection);
  for (const char* name : {"/Program/Oils/a.txt", "/User/Mine/c.txt"}) {
    gCString text;
    (void)text.AssignUtf8((LibraryFolder() + name).c_str());
    (void)collection.AddRecentFile(gCFPath(text));
  }
  collection.SetCurrentItem(collection.GetCategoryAt(0)->GetId(), 0);
  // The record's payload as Save lays it out.
  gCMemFile payload;
  // One string with tag 100 for each recent file, then the category name under 102 and the item
  // path under 101.
  for (int32_t i = 0; i < collection.GetRecentFiles().CountNow(); ++i) {
    gCString path;
    collection.GetRecentFiles().GetItem(i)->GetPath(&path);
    (void)WriteChunkString(&payload, 100, path);
  }
  (void)WriteChunkString(&payload, 102, collection.GetCurrentCategoryName());
  (void)WriteChunkString(&payload, 101, collection.GetCurrentItemPath());
  WriteFuzzSeed("collection-state",
                std::vector<uint8_t>(payload.GetData(), payload.GetData() + payload.GetSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseFuzzLibraryProgram();
  // Without a folder, the paths built in Bind would begin at the file system's root, so the input
  // is skipped before seeds are written.
  if (LibraryFolder().empty()) return 0;
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  CMemBlock bytes;
  // A zero result counts as failure only when bytes were asked for; an empty input goes on with an
  // empty block.
  if (bytes.SetSize(size, 0) == 0 && size > 0) return 0;
  for (size_t i = 0; i < size; ++i) bytes.GetData()[i] = data[i];
  gCMemFile payload(&bytes);
  CKV3ResourceCollection collection;
  Bind(collection);
  (void)collection.ReadState(&payload);
  // Checked whatever ReadState returned, since a record that fails halfway may already have added
  // files.
  CKV3ResourceCategory& recent = collection.GetRecentFiles();
  for (int32_t i = 0; i < recent.CountNow(); ++i) {
    gCFile file;
    // An entry that cannot be opened traps just like one with the wrong contents.
    if (OpenExistingPath(&file, *recent.GetItem(i), 1) != kStatusOk || OkTest(&file, nullptr) == 0)
      __builtin_trap();
  }
  return 0;
}
