// Modules the build made with the project's own compiler: the registry reads their property
// lists without running them, while loading them would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "PluginTestFolder.h"
#include "plugins/CPSFilterPluginManager.h"
#include "support/TestPaths.h"

namespace {

using namespace plugintest;

TEST(FixtureModuleTest, ProbedWithoutRunningTheirCode) {
  ScopedTempFolder root;
  const std::string marker = root.Path() + "/marker.txt";
  ScopedEnvVar markerVar("KV_FIXTURE_MARKER", marker);
  FakePluginHost host;
  host.pluginFolder = testpaths::kPluginFixtures;
  CPSFilterPluginManager m;
  m.LoadPluginFolders();
  ASSERT_EQ(m.ScanPlugins(), kStatusOk);
  EXPECT_EQ(m.Modules().size(), 2u);
  std::vector<std::pair<std::u16string, std::vector<std::u16string>>> seen;
  for (const auto& c : m.Categories()) {
    seen.emplace_back(c->name.Text(), std::vector<std::u16string>{});
    for (const auto& f : c->filters) {
      seen.back().second.emplace_back(f->name.Text());
      EXPECT_TRUE(f->entryPoint == u"PluginMain");
    }
    std::sort(seen.back().second.begin(), seen.back().second.end());
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen,
            (decltype(seen){{u"Blur", {u"Hard Edges", u"Soft"}}, {u"Blur [Fast]", {u"Quick"}}}));
  EXPECT_FALSE(std::filesystem::exists(marker)) << "probing ran a module's code";

  // The control: loading a module does run it, so the marker above could have appeared.
  const std::string module = std::string(testpaths::kPluginFixtures) + "/fast_blur.8bf";
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_NE(dlsym(handle, "PluginMain"), nullptr);
  dlclose(handle);
  EXPECT_TRUE(std::filesystem::exists(marker));
}

}  // namespace
