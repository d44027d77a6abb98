#pragma once
#include <cstdint>

#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"

struct PaperSettings;

// A painting to be made or opened: size, name, file, tracing image and resolution, as the
// engine keeps it for the current painting and a canvas reads it when it is set up.
class CProjectInfo {
 public:
  // 800 x 600 at 72 dots per inch, no name, file, tracing image or paper.
  CProjectInfo() = default;
  CProjectInfo(uint32_t width, uint32_t height, gCString name, gCString tracingPath,
               PaperSettings* paper);
  virtual ~CProjectInfo() = default;

  // The full text of the painting's file path; empty without a file.
  void GetPathText(gCString* out) const;

  uint32_t width = 800;
  uint32_t height = 600;
  gCString name;
  gCFRef file;
  gCString tracingPath;            // emptied by the canvas when the image does not load
  PaperSettings* paper = nullptr;  // not owned; null: the process-wide default paper
  float resolution = 72.0f;        // dots per inch
  uint32_t units = 0;              // LengthUnit the painting's size is shown in
  uint32_t modified = 0;           // non-zero while the painting has unsaved changes
};
