// A library rescan: 2,000 size preset files in 40 folders, every category scanned (each file
// opened for the file test), beside a plain walk that lists the same folders, opens each file
// and reads the same header bytes. Both run alternately in one loop, so the files are warm in
// the page cache for both; the figure is the ratio of their times.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CApp.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/Backend.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3SizePreset.h"
#include "ui/data/PresetLines.h"

namespace {

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 50;
// What the file test reads of each file: one block of its line reader.
constexpr size_t kHeaderBytes = 512;

class BenchApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  gCStatus TickOnce() override { return kStatusOk; }
};

gCString Text(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

struct Library {
  std::string root;
  std::string program;
  std::string user;
};

// The program, its string table and the library on disk, made once.
const Library& GetLibrary() {
  static plat::HeadlessBackend backend;
  static std::unique_ptr<BenchApp> app;
  static Library library = [] {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<BenchApp>();
    gCMemFile record;
    (void)WriteStringRecord(&record, kSizePresetHeaderText, gCString(),
                            gCString(u"Kolvane Size Preset "));
    (void)app->GetStringTable().Load(&record, 1);
    Library made;
    std::string root = "/tmp/kv-bench-library-XXXXXX";
    if (const char* tmp = getenv("TMPDIR"); tmp && *tmp == '/')
      root = std::string(tmp) + "/kv-bench-library-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) return made;
    made.root = root;
    made.program = root + "/Sizes/";
    made.user = root + "/User/Sizes/";
    gCFolderRef user;
    (void)user.SetPath(Text(made.user));
    (void)user.Create();
    CKV3SizePreset preset;
    preset.width = 210.0f;
    preset.height = 297.0f;
    preset.resolution = 300.0f;
    preset.unit = 2;
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = made.program + "Folder " + std::to_string(f) + "/";
      gCFolderRef ref;
      (void)ref.SetPath(Text(folder));
      (void)ref.Create();
      for (int i = 0; i < kFilesPerFolder; ++i) {
        const gCFPath path(Text(folder + "Preset " + std::to_string(i) + ".ksz"));
        (void)preset.SaveFile(&path);
      }
    }
    return made;
  }();
  return library;
}

// Lists the folders, opens each file and reads the header bytes: the least a rescan must do.
size_t PlainWalk(const Library& library) {
  size_t files = 0;
  std::vector<std::string> folders;
  for (const std::string& rootFolder : {library.program, library.user}) {
    DIR* dir = opendir(rootFolder.c_str());
    if (dir == nullptr) continue;
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      if (entry->d_type == DT_DIR) folders.push_back(rootFolder + entry->d_name + "/");
    }
    closedir(dir);
  }
  char header[kHeaderBytes];
  for (const std::string& folder : folders) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.' || entry->d_type != DT_REG) continue;
      const int fd = open((folder + entry->d_name).c_str(), O_RDONLY);
      if (fd < 0) continue;
      if (read(fd, header, sizeof header) > 0) ++files;
      close(fd);
    }
    closedir(dir);
  }
  return files;
}

// Rescan and a scan of every category, the size preset file test picking the items.
size_t CollectionScan(CKV3ResourceCollection& collection) {
  (void)collection.Rescan();
  size_t items = 0;
  for (int32_t c = 0; CKV3ResourceCategory* category = collection.GetCategoryAt(c); ++c) {
    (void)category->Scan(0);
    items += static_cast<size_t>(category->CountNow());
  }
  return items;
}

std::unique_ptr<CKV3ResourceCollection> MakeCollection(const Library& library) {
  auto collection = std::make_unique<CKV3ResourceCollection>();
  collection->rootIsCategory = 0;
  collection->SetFileFilterCallback([](gCStream* file, CKV3ResourceCategory*) -> uint32_t {
    return CKV3SizePreset::IsSizePresetStream(file);
  });
  gCFolderRef program, user;
  (void)program.SetPath(Text(library.program));
  (void)user.SetPath(Text(library.user));
  (void)collection->Init(0, nullptr, &program, &user, 0, kNoCollectionRecord);
  return collection;
}

using Clock = std::chrono::steady_clock;

void BM_RescanAgainstPlainWalk(benchmark::State& state) {
  const Library& library = GetLibrary();
  if (library.root.empty()) {
    state.SkipWithError("no library folder");
    return;
  }
  auto collection = MakeCollection(library);
  double plainSeconds = 0.0, collectionSeconds = 0.0;
  size_t items = 0, walked = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    walked = PlainWalk(library);
    const auto t1 = Clock::now();
    items = CollectionScan(*collection);
    const auto t2 = Clock::now();
    plainSeconds += std::chrono::duration<double>(t1 - t0).count();
    collectionSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  if (items != static_cast<size_t>(kFolders * kFilesPerFolder) || walked != items)
    state.SkipWithError("the library did not list every file");
  state.counters["plain_ms"] = 1e3 * plainSeconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = plainSeconds > 0.0 ? collectionSeconds / plainSeconds : 0.0;
  state.counters["files"] = static_cast<double>(items);
}
BENCHMARK(BM_RescanAgainstPlainWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
