// With KOLVANE_CASE_CPU set to a file, every test case appends one line to it: the case's name,
// the process's CPU milliseconds over the case (every thread's) and its wall milliseconds. A case
// that waits costs wall time and no CPU; the suite's budget is the CPU.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

double Millis(clockid_t clock) {
  timespec t{};
  (void)::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class CaseCpuTimes final : public ::testing::EmptyTestEventListener {
 public:
  explicit CaseCpuTimes(std::string path) : path_(std::move(path)) {}
  void OnTestStart(const ::testing::TestInfo&) override {
    cpu_ = Millis(CLOCK_PROCESS_CPUTIME_ID);
    wall_ = Millis(CLOCK_MONOTONIC);
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const double cpu = Millis(CLOCK_PROCESS_CPUTIME_ID) - cpu_;
    const double wall = Millis(CLOCK_MONOTONIC) - wall_;
    char line[1024];
    const int n = std::snprintf(line, sizeof line, "%s.%s %.1f %.1f\n", info.test_suite_name(),
                                info.name(), cpu, wall);
    if (n <= 0) return;
    // One write per line: the shards of a program append to the same file.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
    (void)::close(fd);
  }

 private:
  std::string path_;
  double cpu_ = 0;
  double wall_ = 0;
};

// Before main: gtest's own main only reads the flags, and the listener list is the unit test's.
const bool installed = [] {
  const char* path = std::getenv("KOLVANE_CASE_CPU");
  if (path == nullptr || *path == '\0') return false;
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaseCpuTimes(path));
  return true;
}();

}  // namespace
