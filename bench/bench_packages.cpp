// Installing a package of 200 files of 1 MB and one of two files of 200 MB, each beside a plain
// copy of the same bytes that does what the installer's safe write does per file: a new file
// created exclusively in the target folder, copy_file_range from the package file's offsets,
// the same flush to the disk and the same rename. Both run alternately in one loop, so the
// package file is as warm for both; the figure is the ratio of their times. The rescan of the
// installed library is measured apart (rescan_ms), as it belongs to the collections.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CApp.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/Backend.h"
#include "platform/headless/HeadlessBackend.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/CKV3PackageWriter.h"

namespace {

class PackageBenchApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  gCStatus TickOnce() override { return kStatusOk; }
};

gCString BenchText(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

struct Stand {
  std::string root;
  std::string many;  // 200 files of 1 MB
  std::string big;   // 2 files of 200 MB
};

// The program with its folder texts, the user data folder redirected, both packages on disk.
const Stand& GetStand() {
  static plat::HeadlessBackend backend;
  static std::unique_ptr<PackageBenchApp> app;
  static Stand stand = [] {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<PackageBenchApp>();
    for (const auto& [id, text] : {std::pair<uint32_t, const char16_t*>{284, u"Content"},
                                   {233, u"Resources:Stickers:|Stickers"},
                                   {288, u"Resources:Packages:|Packages"}}) {
      gCMemFile record;
      (void)WriteStringRecord(&record, id, gCString(), gCString(text));
      (void)app->GetStringTable().Load(&record, 1);
    }
    Stand made;
    std::string root = "/tmp/kv-bench-packages-XXXXXX";
    if (const char* tmp = getenv("TMPDIR"); tmp && *tmp == '/')
      root = std::string(tmp) + "/kv-bench-packages-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) return made;
    made.root = root;
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(GetStand().root, ignored);
    });
    auto write = [&](const std::string& name, int files, size_t size) {
      std::vector<unsigned char> bytes(size);
      for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
      CKV3PackageWriter writer;
      const int32_t group = writer.AddGroup(1, BenchText(name));
      for (int f = 0; f < files; ++f) {
        bytes[0] = static_cast<unsigned char>(f);
        (void)writer.AddBytes(group, BenchText("file" + std::to_string(f) + ".kst"), bytes.data(),
                              bytes.size());
      }
      const std::string path = root + "/" + name + ".kpk";
      return writer.Write(BenchText(path)) == kStatusOk ? path : std::string();
    };
    made.many = write("Many", 200, 1u << 20);
    made.big = write("Big", 2, 200u << 20);
    return made;
  }();
  return stand;
}

// The peer: per file a new file made exclusively beside its target, the bytes copied in the
// kernel from the package's offsets, flushed, and renamed to its name without replacing.
bool PlainCopy(const CKV3PackageFile& package, const std::string& folder) {
  std::filesystem::create_directories(folder);
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  gCString source;
  package.GetPath().GetPath(&source);
  const int in = open(source.ToUtf8().CStr(), O_RDONLY);
  bool ok = dir >= 0 && in >= 0;
  for (const CKV3PackageFileGroup* group : package.Groups()) {
    for (const CKV3PackageFileGroupData* entry : group->Entries()) {
      if (!ok) break;
      const std::string name = entry->GetBaseName().ToUtf8().CStr();
      const std::string temporary = ".copy-" + name + ".tmp";
      const int out =
          openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
      off_t from = static_cast<off_t>(entry->BytesOffset());
      uint64_t left = entry->BytesLength();
      while (out >= 0 && left > 0) {
        const ssize_t copied = copy_file_range(in, &from, out, nullptr, left, 0);
        if (copied <= 0) break;
        left -= static_cast<uint64_t>(copied);
      }
      ok = out >= 0 && left == 0 && fsync(out) == 0;
      if (out >= 0) close(out);
      ok = ok && renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0;
    }
  }
  if (in >= 0) close(in);
  if (dir >= 0) close(dir);
  return ok;
}

using Clock = std::chrono::steady_clock;

void InstallAgainstPlainCopy(benchmark::State& state, const std::string& path, const char* name) {
  const Stand& stand = GetStand();
  if (path.empty()) {
    state.SkipWithError("no package");
    return;
  }
  CKV3PackageFile package;
  if (package.Load(gCFPath(BenchText(path))) != kStatusOk) {
    state.SkipWithError("the package did not load");
    return;
  }
  const std::string installed = stand.root + "/data/Kolvane/Content/Stickers";
  const std::string copied = stand.root + "/peer";
  double installSeconds = 0.0, peerSeconds = 0.0, rescanSeconds = 0.0;
  uint32_t files = 0;
  for (auto _ : state) {
    std::error_code ignored;
    std::filesystem::remove_all(stand.root + "/data", ignored);
    std::filesystem::remove_all(copied, ignored);
    const auto t0 = Clock::now();
    CKV3PackageInstallation installation(&package, nullptr);
    (void)installation.Start();  // the count below proves every file went in
    const auto t1 = Clock::now();
    const bool peer = PlainCopy(package, copied + "/" + name);
    const auto t2 = Clock::now();
    CKV3ResourceCollection collection;
    collection.SetFileFilterCallback(
        [](gCStream*, CKV3ResourceCategory*) -> uint32_t { return 1; });
    gCFolderRef program, user;
    (void)program.SetPath(BenchText(stand.root + "/none/"));
    (void)user.SetPath(BenchText(installed + "/"));
    (void)collection.Init(0, nullptr, &program, &user, 0, kNoCollectionRecord);
    (void)collection.Rescan();  // timed, not checked: the collections' own figure
    const auto t3 = Clock::now();
    files = installation.GetCounter();
    if (!peer || installation.GetRefusedCount() != 0) state.SkipWithError("a copy failed");
    installSeconds += std::chrono::duration<double>(t1 - t0).count();
    peerSeconds += std::chrono::duration<double>(t2 - t1).count();
    rescanSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["files"] = files;
  state.counters["peer_ms"] = 1e3 * peerSeconds / n;
  state.counters["rescan_ms"] = 1e3 * rescanSeconds / n;
  state.counters["ratio"] = peerSeconds > 0.0 ? installSeconds / peerSeconds : 0.0;
}

void BM_InstallManySmallFiles(benchmark::State& state) {
  InstallAgainstPlainCopy(state, GetStand().many, "Many");
}
BENCHMARK(BM_InstallManySmallFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InstallTwoLargeFiles(benchmark::State& state) {
  InstallAgainstPlainCopy(state, GetStand().big, "Big");
}
BENCHMARK(BM_InstallTwoLargeFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
