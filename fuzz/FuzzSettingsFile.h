#pragma once
// The settings file of the fuzz targets: each input becomes the file in a private settings
// folder, and a persistency manager reads from it as the program does.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"

inline std::vector<uint8_t> MemBytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

// The settings file's path in a folder of this run's own ($XDG_CONFIG_HOME pointed at it).
inline const std::string& FuzzSettingsPath() {
  static const std::string path = [] {
    std::string folder = "/tmp/kv-fuzz-settings-XXXXXX";
    if (const char* tmp = getenv("TMPDIR"); tmp && *tmp == '/')
      folder = std::string(tmp) + "/kv-fuzz-settings-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return std::string();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    gCFRef ref;
    if (CKV3PersistencyManager::GetSettingsFile(&ref, 1, 0) != kStatusOk) return std::string();
    gCString text;
    ref.GetPath(&text);
    const gCByteString utf8 = text.ToUtf8();
    return std::string(utf8.CStr(), static_cast<size_t>(utf8.Size()));
  }();
  return path;
}

// Writes the bytes as the settings file and installs a persistency manager on it; null when
// the file could not be written.
inline std::unique_ptr<CKV3PersistencyManager> UseFuzzSettings(const uint8_t* data, size_t size) {
  const std::string& path = FuzzSettingsPath();
  if (path.empty()) return nullptr;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  if (size > 0) (void)std::fwrite(data, 1, size, file);
  std::fclose(file);
  auto persistency = std::make_unique<CKV3PersistencyManager>();
  if (persistency->Init() != kStatusOk || !persistency->HasSettingsPath()) return nullptr;
  GetUiDataManagers().SetPersistency(persistency.get());
  return persistency;
}
