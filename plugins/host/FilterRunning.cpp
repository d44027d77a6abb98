// Running a registered filter: the layer manager opens the run, the runner program runs the
// plug-in, and the layer manager applies or discards the working image.
#include <limits>

#include "engine/layers/filter/FilterRequests.h"
#include "framework/core/ErrorReporter.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CBackdrop.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/FilterPluginHost.h"
#include "plugins/abi/FilterRecord.h"
#include "plugins/host/FilterRunSession.h"
#include "plugins/host/FilterRunner.h"

namespace {

// Set only while CPSFilter::Run is under way. Run clears it when the module index is refused and
// as soon as the session ends, before any error is reported.
CPSFilter* gCurrentFilter = nullptr;

uint64_t AsParam(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Bit 3 of a case's first flags: the filter writes outside the selection itself.
constexpr uint8_t kWritesOutsideSelection = 1u << 3;

// The 16-bit fields of the record describe at most this many pixels a side.
constexpr int32_t kMaxFilterSide = 32767;

// The first child of the root backdrop takes the input while a filter runs.
class ModalRun {
 public:
  // A missing application, window, backdrop or child leaves pushed_ false and the run goes on
  // without a modal widget. The destructor pops only what was really pushed.
  ModalRun() {
    CWindowBase* window = GetApp() ? GetMainWindow() : nullptr;
    backdrop_ = window ? dynamic_cast<CBackdrop*>(window->GetRootWidget()) : nullptr;
    if (backdrop_ && backdrop_->GetChildCount() > 0 && backdrop_->GetChild(0))
      pushed_ = backdrop_->PushModalWidget(backdrop_->GetChild(0)) == kStatusOk;
  }
  ~ModalRun() {
    if (pushed_) backdrop_->PopModalWidget();
  }
  ModalRun(const ModalRun&) = delete;
  ModalRun& operator=(const ModalRun&) = delete;

 private:
  CBackdrop* backdrop_ = nullptr;
  bool pushed_ = false;
};

std::string Utf8(const gCString& text) { return text.ToUtf8().CStr(); }

}  // namespace

CPSFilter* CPSFilter::Current() { return gCurrentFilter; }

// Cases count from 1 and caseTable from 0, hence the "- 1". A transparent case whose inputHandling
// is 0 is not supported by the filter, so the flat case is taken; that one is returned without a
// look at its own entry.
int32_t CPSFilter::ChooseCase(bool selection) const {
  if (selection)
    return caseTable[kKvCaseTransparentSelection - 1].inputHandling != 0
               ? kKvCaseTransparentSelection
               : kKvCaseFlatSelection;
  return caseTable[kKvCaseTransparentImage - 1].inputHandling != 0 ? kKvCaseTransparentImage
                                                                   : kKvCaseFlatImage;
}

// Turns a plug-in's result code into a program status. Zero returns before ReportError; every
// other code is reported, cancellation included, and a code not listed becomes kStatusFailure.
gCStatus CPSFilter::ReportResult(int16_t result, const gCString& errorText) {
  gCStatus status;
  switch (result) {
    case 0:
      return kStatusOk;
    case kKvResultCancelled:
      status = kStatusCancelled;
      break;
    case -111:
    case -109:
    case kKvResultNoMemory:
      status = kStatusNoMemory;
      break;
    case kKvResultBadParameter:
      status = kStatusBadParameter;
      break;
    case -46:
    case -45:
    case -43:
    case -39:
    case -36:
    case -34:
    case -20:
    case -19:
      status = kStatusReadWrite;
      break;
    case -23:
      status = kStatusOpenFailed;
      break;
    default:
      status = kStatusFailure;
      break;
  }
  ReportError(status, errorText);
  return status;
}

gCStatus CPSFilter::Run(FilterLayerRequest* t, uint32_t repeat, CPSFilterPluginManager* m) {
  target = t;
  manager = m;
  abort = 0;
  runFailed = 0;
  // Stands until the runner's final record replaces it, so a run that ends early leaves 1 for
  // RunFilter to read.
  runAutoMask = 1;
  t->planarFlag = 0;
  gCurrentFilter = this;
  const int32_t bpp = t->bitsPerPixel, bpc = t->bitsPerChannel;
  // Total depth alone is ambiguous: 16 bits per pixel is gray with alpha at 8 bits per channel,
  // but gray alone at 16. Any pair not matched here, such as 32 with 8, is treated as 8-bit RGB
  // with alpha.
  if (bpp == 8) {
    gray = 1, alpha = 0, pixelFormat = kGray8;
  } else if (bpp == 16 && bpc == 8) {
    gray = 1, alpha = 1, pixelFormat = kGray8;
  } else if (bpp == 16 && bpc == 16) {
    gray = 1, alpha = 0, pixelFormat = kGray16;
  } else if (bpp == 32 && bpc == 16) {
    gray = 1, alpha = 1, pixelFormat = kGray16;
  } else if (bpp == 64) {
    gray = 0, alpha = 1, pixelFormat = kRgb16;
  } else {
    gray = 0, alpha = 1, pixelFormat = kRgb8;
  }
  // A filter never receives another filter's parameters.
  if (repeat == 0 && m->LastFilter() != serial) m->FreeFilterParameters();
  const auto& modules = m->Modules();
  if (moduleIndex < 0 || static_cast<size_t>(moduleIndex) >= modules.size()) {
    gCurrentFilter = nullptr;
    return kStatusBadParameter;
  }
  gCString path;
  modules[static_cast<size_t>(moduleIndex)]->path.GetPath(&path);

  const int32_t filterCase = ChooseCase(t->selectionFlag != 0);
  FilterRunStart start;
  start.module = path.ToFileName().CStr();
  start.entry = entryPoint.ToAnsi().CStr();
  start.name = Utf8(name);
  start.filterCase = filterCase;
  // The automatic mask is the inverse of the filter's own bit: it is asked for only when the
  // chosen case does not say that it writes outside the selection.
  start.flags = (t->keepFlag ? runnerproto::kFlagInitialise : 0u) |
                (t->packedFlag ? runnerproto::kFlagPacked : 0u) |
                (repeat == 0 ? runnerproto::kFlagFresh : 0u) |
                ((caseTable[static_cast<size_t>(filterCase - 1)].flags1 & kWritesOutsideSelection)
                     ? 0u
                     : runnerproto::kFlagAutoMask);
  start.window = GetFilterPluginHost()->GetMainWindowId();
  start.hasParameters = m->HasFilterParameters();
  start.parameters = m->FilterParameters();

  // The session borrows the manager's runner, so a runner that ends this run alone can serve the
  // module's next one.
  FilterRunSession session(m, t, &m->Runner());
  // The run's progress pane, with its Cancel, shows at the first progress report or once the
  // run has lasted a moment, whichever comes first.
  auto showProgress = [this](int32_t total) {
    // Only the first call creates the pane. If onLong comes first the total is 0, and later
    // reports bring the real one through SetStepOf.
    if (progress) return;
    progress =
        std::make_unique<gCProgress>(total > 0 ? static_cast<uint32_t>(total) : 0u, name, 0, true);
  };
  session.onProgress = [this, showProgress](int32_t done, int32_t total) {
    showProgress(total);
    // Negative counts from the plug-in become 0; a plain cast would turn -1 into 4294967295.
    const uint32_t steps = total > 0 ? static_cast<uint32_t>(total) : 0u;
    const uint32_t step = done > 0 ? static_cast<uint32_t>(done) : 0u;
    if (progress->SetStepOf(step, steps) == kStatusCancelled) abort = 1;
  };
  session.onLong = [showProgress] { showProgress(0); };
  // The session asks this on every pass, also before the pane exists, so a null progress means not
  // cancelled.
  session.cancelRequested = [this] { return progress && progress->IsCancelled(); };
  session.inputWindow = [this] {
    return progress ? static_cast<plat::WindowId>(progress->GetInputWindow()) : plat::WindowId{0};
  };
  session.onAbort = [this] { abort = 1; };
  session.imageBuffer = &m->ImageBuffer();
  session.maskBuffer = &m->MaskBuffer();
  const FilterRunEnd end = session.Run(start);
  // The pane goes before the outcome is handled, so it is no longer up when an error is reported
  // below.
  progress.reset();
  gCurrentFilter = nullptr;
  // The buffers lay in the run's mapping, which is gone.
  m->ImageBuffer().data = nullptr;
  m->MaskBuffer().data = nullptr;

  switch (end.kind) {
    case FilterRunEnd::kNoMemory:
      return kStatusNoMemory;
    case FilterRunEnd::kCancelled:
      abort = 1;
      return kStatusCancelled;
    case FilterRunEnd::kFailed:
    case FilterRunEnd::kNoAnswer:
      // Tells RunFilter to discard the image and stay silent, since the error is reported here.
      // The parameters go too, so a repeat cannot hand them to the plug-in again.
      runFailed = 1;
      m->FreeFilterParameters();
      ReportError(kStatusFailure, GetFilterPluginHost()->GetText(end.kind == FilterRunEnd::kNoAnswer
                                                                     ? kTextFilterNoAnswer
                                                                     : kTextFilterRunnerFailed));
      return kStatusFailure;
    case FilterRunEnd::kFinished:
      break;
  }
  const runnerproto::Record& done = end.done;
  // The flag is only ever raised here: a cancel already noted by a callback stands even if the
  // runner's record does not mention it.
  if (done.values[runnerproto::kDoneAbort] != 0) abort = 1;
  runAutoMask = done.values[runnerproto::kDoneAutoMask] != 0 ? 1 : 0;
  t->planarFlag = end.planar ? 1 : 0;
  // Parameters survive for a repeat only if the runner sent some and did not ask for them to be
  // freed.
  if (done.values[runnerproto::kDoneFreeParams] != 0 || !end.hasParameters)
    m->FreeFilterParameters();
  else
    m->KeepFilterParameters(end.parameters);
  gCString text;
  if (done.values[runnerproto::kDoneReport] != 0)
    (void)text.AssignAnsiN(end.errorText.data(), static_cast<int64_t>(end.errorText.size()));
  if (end.refused && abort == 0) {
    // What the plug-in asked for was refused: nothing of the run is taken, and it is said once.
    runFailed = 1;
    m->FreeFilterParameters();
    return ReportResult(kKvResultBadParameter, text);
  }
  // With kDoneReport set, the plug-in's 16-bit result is mapped and shown to the user; otherwise
  // the runner's status is returned without a message.
  if (done.values[runnerproto::kDoneReport] != 0)
    return ReportResult(static_cast<int16_t>(done.Signed(runnerproto::kDoneResult)), text);
  return static_cast<gCStatus>(done.Signed(runnerproto::kDoneStatus));
}

// The category keeps ownership of the returned filter; an unknown serial gives null.
CPSFilter* CPSFilterPluginManager::FindFilter(int32_t serial) const {
  for (const auto& category : categories_)
    for (const auto& filter : category->filters)
      if (filter->serial == serial) return filter.get();
  return nullptr;
}

// An empty block still counts as having parameters, which is why a separate flag is kept instead
// of testing the size.
void CPSFilterPluginManager::KeepFilterParameters(std::vector<uint8_t> bytes) {
  parameters_ = std::move(bytes);
  hasParameters_ = true;
}

void CPSFilterPluginManager::FreeFilterParameters() {
  parameters_.clear();
  parameters_.shrink_to_fit();
  hasParameters_ = false;
}

// Opens the layer, runs the filter, then closes with kMsgFilterEnd. Once the open has given a
// positive size, each way out sends that message exactly once, with width and height zeroed when
// the result is to be discarded. The filter's own status is not returned: a run that took place
// yields kStatusOk.
gCStatus CPSFilterPluginManager::RunFilter(const FilterRunRequest& request, bool repeat) {
  CPSFilter* filter = FindFilter(request.serial);
  if (!filter) return kStatusBadParameter;
  // Tested before the narrowing cast below, which could otherwise turn an out-of-range index into
  // that of a real layer.
  if (request.layerIndex < std::numeric_limits<int32_t>::min() ||
      request.layerIndex > std::numeric_limits<int32_t>::max())
    return kStatusOk;  // no such layer: nothing to filter
  const bool selection = request.selectionFlag != 0;
  const int32_t filterCase = filter->ChooseCase(selection);
  const FilterCaseInfo& info = filter->caseTable[static_cast<size_t>(filterCase - 1)];
  const FilterCaseInfo& image = filter->caseTable[kKvCaseTransparentImage - 1];
  const FilterCaseInfo& selected = filter->caseTable[kKvCaseTransparentSelection - 1];
  FilterLayerRequest target;
  target.layerIndex = static_cast<int32_t>(request.layerIndex);
  target.keepFlag = 1;
  target.backgroundMode = info.inputHandling;
  // Looks at both transparent cases, whichever case was chosen: one non-zero outputHandling is
  // enough to clear the flag.
  target.packedFlag = image.outputHandling == 0 && selected.outputHandling == 0 ? 1 : 0;
  target.selectionOnlyFlag = 1;
  target.planarFlag = 0;
  (void)ForwardToEngineNoFlag(kMsgFilterOpen, 0, AsParam(&target));
  // The open message answers through target, so its size tells whether there is anything to
  // filter. If not, no kMsgFilterEnd is sent.
  if (target.width <= 0 || target.height <= 0) return kStatusOk;
  if (target.width > kMaxFilterSide || target.height > kMaxFilterSide) {
    // The plug-in would be told of a smaller image than its buffers: refused, nothing changes.
    target.width = target.height = 0;
    (void)ForwardToEngine(kMsgFilterEnd, 0, AsParam(&target));
    return kStatusBadParameter;
  }
  gCStatus status;
  {
    // The inner scope gives the input back before kMsgFilterEnd is sent.
    ModalRun modal;
    status = filter->Run(&target, repeat ? 1u : 0u, this);
  }
  if (filter->runFailed) {
    // Said already, once: the caller shows nothing more.
    target.width = target.height = 0;
    (void)ForwardToEngine(kMsgFilterEnd, 0, AsParam(&target));
    return kStatusOk;
  }
  if (filter->abort || status == kStatusCancelled) target.width = target.height = 0;
  // The same field carried the case's input handling when the layer was opened; for the end it
  // must carry the output handling.
  target.backgroundMode = info.outputHandling;
  target.selectionOnlyFlag = filter->runAutoMask;
  (void)ForwardToEngine(kMsgFilterEnd, 0, AsParam(&target));
  // Run compares this with its own serial: after filter 7, a fresh run of filter 9 first frees the
  // kept parameters. A cancelled run is recorded too, a failed one is not.
  lastFilter_ = request.serial;
  return kStatusOk;
}
