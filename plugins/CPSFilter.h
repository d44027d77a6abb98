#pragma once
// One filter that a module declares in one property list.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCString.h"

class CPSFilterPluginManager;
class gCProgress;
struct FilterLayerRequest;

// The filter case information of one case: how the input and output are handled.
struct FilterCaseInfo {
  int8_t inputHandling = 1;
  int8_t outputHandling = 1;
  uint8_t flags1 = 0;
  uint8_t flags2 = 0;
};

class CPSFilter : public gCCmdTarget {
 public:
  // Pixel formats of a run's layer.
  enum PixelFormat : int32_t { kGray8 = 0, kGray16 = 1, kRgb8 = 2, kRgb16 = 3 };
  // Bits of the modes field.
  static constexpr uint32_t kModeGrayscale = 1u << 1;
  static constexpr uint32_t kModeRgb = 1u << 3;

  explicit CPSFilter(int32_t module = -1);
  ~CPSFilter() override;

  // Runs the filter on the opened run `target` in the runner program: 0 done, 4 cancelled,
  // 6 module or filter missing, or a refused rectangle (reported), 8 entry point missing, 1
  // when the runner failed or gave no answer (reported), or the status of a plug-in error
  // (reported).
  gCStatus Run(FilterLayerRequest* target, uint32_t repeat, CPSFilterPluginManager* manager);
  // The status of a plug-in's result, shown with its error text unless it is 0.
  static gCStatus ReportResult(int16_t result, const gCString& errorText);
  // The case a run takes: 1 or 4 without a selection, 2 or 5 with one.
  int32_t ChooseCase(bool selection) const;
  // The filter that runs now; null between runs.
  static CPSFilter* Current();

  // Reads kind, mode, version and case information from the list; true when the filter is
  // usable here: a version, grayscale or RGB, and one of the cases 1, 2, 4 and 5 that takes
  // input and one that gives output.
  bool CheckPiPL(std::span<const uint8_t> list);
  // The text of `key`: a length byte and its text, or for the entry point a NUL-ended text. A
  // missing property, a length past the property or a text without its NUL gives "". Without
  // memory for the text, "" and kStatusNoMemory in `status`.
  static gCString ReadPiPLString(std::span<const uint8_t> list, uint32_t key,
                                 gCStatus* status = nullptr);

  int32_t moduleIndex = -1;
  uint32_t modes = 0;
  uint32_t version = 0;
  gCString name;
  gCString entryPoint;
  int32_t serial = 0;
  int32_t incompatible = 0;
  int32_t abort = 0;
  std::array<FilterCaseInfo, 7> caseTable{};
  CPSFilterPluginManager* manager = nullptr;
  FilterLayerRequest* target = nullptr;
  std::unique_ptr<gCProgress> progress;
  int32_t gray = 0;
  int32_t alpha = 1;
  int32_t pixelFormat = kRgb8;
  // Of the last run: nothing of it is taken (the runner failed, or what the plug-in asked for
  // was refused; said already); the record's autoMask at its end.
  int32_t runFailed = 0;
  int32_t runAutoMask = 1;
};

// Codes of the properties a filter is read from.
inline constexpr uint32_t kPiPLKind = 0x6B696E64;        // 'kind'
inline constexpr uint32_t kPiPLFilterKind = 0x3842464D;  // '8BFM'
inline constexpr uint32_t kPiPLMode = 0x6D6F6465;        // 'mode'
inline constexpr uint32_t kPiPLVersion = 0x76657273;     // 'vers'
inline constexpr uint32_t kPiPLCases = 0x66696369;       // 'fici'
inline constexpr uint32_t kPiPLCategory = 0x63617467;    // 'catg'
inline constexpr uint32_t kPiPLName = 0x6E616D65;        // 'name'
inline constexpr uint32_t kPiPLEntry64 = 0x38363634;     // '8664'
