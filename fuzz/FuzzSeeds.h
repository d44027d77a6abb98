#pragma once
// Fuzz targets write their seeds with our own writers at start, into the corpus folder the
// runner names, so no fixture from elsewhere is ever needed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline void WriteFuzzSeed(const std::string& name, const std::vector<uint8_t>& bytes) {
  const char* dir = std::getenv("KOLVANE_FUZZ_SEED_DIR");
  if (!dir || !*dir) return;
  std::string path = std::string(dir) + "/seed-" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}
