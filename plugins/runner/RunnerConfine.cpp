#include "plugins/runner/RunnerConfine.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace runner {
namespace {

// Rights of later Landlock versions than the headers this is built with may know.
constexpr uint64_t kFsTruncate = 1ULL << 14;  // version 3
constexpr uint64_t kFsIoctlDev = 1ULL << 15;  // version 5
constexpr uint64_t kNetBindTcp = 1ULL << 0;   // version 4
constexpr uint64_t kNetConnectTcp = 1ULL << 1;
constexpr uint64_t kScopeAbstractUnix = 1ULL << 0;  // version 6
constexpr uint64_t kScopeSignal = 1ULL << 1;

constexpr uint64_t kFsExecute = 1ULL << 0;
constexpr uint64_t kFsWriteFile = 1ULL << 1;
constexpr uint64_t kFsReadFile = 1ULL << 2;
constexpr uint64_t kFsReadDir = 1ULL << 3;
constexpr uint64_t kFsFirstVersion = (1ULL << 13) - 1;  // execute to making symbolic links
constexpr uint64_t kFsRefer = 1ULL << 13;               // version 2

// The attributes of a rule set as the kernel reads them, as long as the version knows them.
struct RulesetAttributes {
  uint64_t handledFs = 0;
  uint64_t handledNet = 0;
  uint64_t scoped = 0;
};

bool Lacks(const ConfineSetUp& s, const char* name) {
  return std::find(s.lack.begin(), s.lack.end(), name) != s.lack.end();
}

void SayOnce(bool notes, const char* text) {
  if (!notes) return;
  const size_t n = std::strlen(text);
  (void)!::write(2, text, n);
}

// A child of the runner (the plug-in's) dies with the process that made it, and so the whole
// tree with the runner; one whose parent went before the child could ask goes at once.
pid_t gForking = 0;
void NoteForking() { gForking = ::getpid(); }
void DieWithParent() {
  (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != gForking) ::_exit(0);
}

uint64_t HandledFs(int version) {
  uint64_t rights = kFsFirstVersion;
  if (version >= 2) rights |= kFsRefer;
  if (version >= 3) rights |= kFsTruncate;
  if (version >= 5) rights |= kFsIoctlDev;
  return rights;
}

// The rights that hold for what lies beneath `path` (a file takes only the rights of files).
void AllowBeneath(int ruleset, const char* path, uint64_t rights, uint64_t handled) {
  const int fd = ::open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  if (!S_ISDIR(st.st_mode)) rights &= kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate;
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights & handled;
  rule.parent_fd = fd;
  if (rule.allowed_access != 0)
    (void)::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  ::close(fd);
}

// False when the kernel refused to confine the runner.
bool ApplyLandlock(const ConfineSetUp& s, int version) {
  RulesetAttributes attributes;
  attributes.handledFs = HandledFs(version);
  size_t size = sizeof attributes.handledFs;
  if (version >= 4) {
    attributes.handledNet = kNetBindTcp | kNetConnectTcp;  // no rule: no port at all
    size += sizeof attributes.handledNet;
  }
  if (version >= 6) {
    attributes.scoped = kScopeAbstractUnix | kScopeSignal;
    size += sizeof attributes.scoped;
  }
  const long made = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
  if (made < 0) return false;
  const int ruleset = static_cast<int>(made);
  const uint64_t all = attributes.handledFs;
  const uint64_t read = kFsReadFile | kFsReadDir | kFsExecute;
  if (!s.readFolder.empty()) AllowBeneath(ruleset, s.readFolder.c_str(), read, all);
  for (const char* system : {"/usr", "/lib", "/lib64", "/lib32", "/libx32", "/etc/ld.so.cache",
                             "/dev/urandom", "/dev/random", "/dev/zero", "/proc/self"})
    AllowBeneath(ruleset, system, read, all);
  AllowBeneath(ruleset, "/dev/null", kFsReadFile | kFsWriteFile | kFsTruncate, all);
  if (!s.tempFolder.empty()) AllowBeneath(ruleset, s.tempFolder.c_str(), all, all);
  const bool applied = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  ::close(ruleset);
  return applied;
}

// No privilege a root program would have passed on.
void DropCapabilities() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  __user_cap_data_struct data[2] = {};
  (void)::syscall(SYS_capset, &header, data);
}

void CloseAllBut(int keep) {
  if (::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0U, 0) == 0) return;
  const long limit = ::sysconf(_SC_OPEN_MAX);
  for (long fd = keep + 1; fd < (limit > 0 ? std::min(limit, 65536L) : 1024L); ++fd)
    ::close(static_cast<int>(fd));
}

}  // namespace

int LandlockVersion() {
  const long version =
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version > 0 && version < INT_MAX ? static_cast<int>(version) : 0;
}

bool ParseConfineArguments(int argc, char** argv, ConfineSetUp* out) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool valued = a == "--parent" || a == "--read" || a == "--temp" || a == "--lack";
    if (a == "--notes") {
      out->notes = true;
      continue;
    }
    if (!valued || i + 1 >= argc) return false;
    const std::string v = argv[++i];
    if (a == "--parent") out->parent = std::atoi(v.c_str());
    if (a == "--read") out->readFolder = v;
    if (a == "--temp") out->tempFolder = v;
    if (a == "--lack") out->lack.push_back(v);
  }
  return true;
}

void Confine(const ConfineSetUp& s) {
  // The program may have gone before the death signal was asked for.
  (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (s.parent != 0 && ::getppid() != s.parent) ::_exit(0);
  // Orphans of the plug-in's processes come to the runner, so that none outlives it unseen.
  (void)::prctl(PR_SET_CHILD_SUBREAPER, 1);
  (void)::pthread_atfork(&NoteForking, nullptr, &DieWithParent);
  CloseAllBut(3);

  const int version = Lacks(s, "landlock") ? 0 : LandlockVersion();
  if (version == 0) {
    SayOnce(s.notes,
            "kolvane-filter-runner: this kernel has no Landlock: filter plug-ins can read and "
            "write every file the user can\n");
  } else {
    if (version < 4)
      SayOnce(s.notes,
              "kolvane-filter-runner: this kernel's Landlock has no network rules: filter "
              "plug-ins can reach the network\n");
    if (version < 6)
      SayOnce(s.notes,
              "kolvane-filter-runner: this kernel's Landlock has no signal scopes: filter "
              "plug-ins can signal the user's other programs\n");
  }

  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (!s.tempFolder.empty()) (void)::setenv("TMPDIR", s.tempFolder.c_str(), 1);
  (void)::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  DropCapabilities();
  if (version > 0 && !ApplyLandlock(s, version))
    SayOnce(s.notes,
            "kolvane-filter-runner: Landlock refused the rule set: filter plug-ins can read and "
            "write every file the user can\n");
  // Nothing of the program's terminal or files: the three standard descriptors lead nowhere.
  for (int fd = 0; fd < 3 && null >= 0; ++fd) (void)::dup2(null, fd);
  if (null > 2) ::close(null);
}

}  // namespace runner
