#pragma once
// The desktop's opener replaced, for the object's life, by a script that notes the one argument
// it was started with: the panels' "open the folder" answers are checked by what it was handed.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Launcher.h"

namespace panelsopener {

class RecordingOpener {
 public:
  // The script and its note live in `folder`.
  explicit RecordingOpener(const std::string& folder)
      : script_(folder + "/opener"), record_(folder + "/opened") {
    {
      std::ofstream out(script_);
      out << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record_ << "'\n";
    }
    ok_ = ::chmod(script_.c_str(), 0755) == 0;
    plat::SetDefaultOpener(script_);
  }
  ~RecordingOpener() { plat::SetDefaultOpener(""); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  bool Ready() const { return ok_; }
  // What the opener was handed, waiting up to 3 s for it; empty when it never ran.
  std::string Opened() const {
    for (int i = 0; i < 300; ++i) {
      std::ifstream in(record_);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!text.empty()) return text;
      ::usleep(10000);
    }
    return std::string();
  }
  // Whether it ran at all, after a short wait for a start that should not come.
  bool RanSoon() const {
    ::usleep(50000);
    return std::filesystem::exists(record_);
  }
  void Forget() const { std::filesystem::remove(record_); }

 private:
  std::string script_, record_;
  bool ok_ = false;
};

}  // namespace panelsopener
