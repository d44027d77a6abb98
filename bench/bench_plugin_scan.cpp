// Scanning a plug-in folder of 500 modules of 200 KiB (one to three property lists each) beside
// the least any scan must do: open each file and read its first 4 KiB. The probe reads only the
// header, the section table, the name table and the ".pipl" section, so the two stay close.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/gCFolderRef.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/FilterPluginHost.h"
#include "support/PiPLSection.h"
#include "support/ScopedEnvironment.h"

namespace {

constexpr int kModules = 500;
constexpr size_t kModuleSize = 200 * 1024;

class BenchHost final : public FilterPluginHost {
 public:
  explicit BenchHost(std::string folder) : folder_(std::move(folder)) {}
  void GetPluginFolders(gCFolderRef* folder, gCFolderRef*) override {
    gCString text;
    (void)text.AssignUtf8((folder_ + "/").c_str());
    *folder = gCFolderRef(text);
  }

 private:
  std::string folder_;
};

// The folder of modules, written once for every benchmark of the run.
const ScopedTempFolder& Modules() {
  static ScopedTempFolder folder;
  static bool written = false;
  if (!written) {
    written = true;
    for (int i = 0; i < kModules; ++i) {
      std::vector<std::vector<uint8_t>> lists;
      for (int k = 0; k <= i % 3; ++k)
        lists.push_back(pipltest::MakeList(pipltest::FilterProperties(
            "Category " + std::to_string(i % 17), "Filter " + std::to_string(i * 3 + k))));
      const auto section = pipltest::MakeSection(lists);
      pipltest::ElfLayout layout;
      layout.filler = kModuleSize - 64 - section.size() - 400;
      const auto bytes = pipltest::MakeElf(section, layout);
      std::ofstream out(folder.Path() + "/module" + std::to_string(i) + ".8bf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
  }
  return folder;
}

void BM_ScanPlugins(benchmark::State& state) {
  BenchHost host(Modules().Path());
  SetFilterPluginHost(&host);
  size_t filters = 0;
  for (auto _ : state) {
    CPSFilterPluginManager manager;
    manager.LoadPluginFolders();
    if (manager.ScanPlugins() != kStatusOk) state.SkipWithError("scan failed");
    filters = 0;
    for (const auto& c : manager.Categories()) filters += c->filters.size();
    benchmark::DoNotOptimize(filters);
  }
  SetFilterPluginHost(nullptr);
  size_t expected = 0;
  for (int i = 0; i < kModules; ++i) expected += static_cast<size_t>(i % 3 + 1);
  if (filters != expected) state.SkipWithError("not every filter was found");
  state.SetItemsProcessed(state.iterations() * kModules);
}
BENCHMARK(BM_ScanPlugins)->Unit(benchmark::kMillisecond);

// The peer: list the folder, open every file and read its first 4 KiB.
void BM_OpenAndRead4K(benchmark::State& state) {
  const std::string folder = Modules().Path();
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    size_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      total += got > 0 ? static_cast<size_t>(got) : 0;
      ::close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kModules);
}
BENCHMARK(BM_OpenAndRead4K)->Unit(benchmark::kMillisecond);

}  // namespace
