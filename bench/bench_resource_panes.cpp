// The custom picker library's view of a category of 300 pictures (256 x 256 PNG files on disk):
// SelectView lists the category and builds a cell for each, whose work is one decode, one scale
// into the preview and one copy. libpng decoding the same files is the peer beside it, so the
// figure is the ratio of the two in one run. The pane's trees are built in code: the benchmark
// needs no packed resources and no fonts.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/panels/LibraryImagePanes.h"

namespace {

namespace fs = std::filesystem;
namespace rp = resource_pane_ids;
namespace li = library_ids;

constexpr int32_t kPictures = 300;

// Aborts rather than returning an error, so a failed step cannot end up as a timing. The number is
// printed as given: __LINE__, or the status itself when Create fails.
[[noreturn]] void BenchFail(int line) {
  std::fprintf(stderr, "bench_resource_panes: the set-up failed at line %d\n", line);
  std::abort();
}
constexpr int32_t kSide = 256;

CWidget* BenchWidget(uint32_t id, int32_t w, int32_t h) {
  auto* widget = new CCoWidget();
  widget->SetId(id);
  (void)widget->SetSize(w, h, 0);
  return widget;
}

// The custom picker library with its trees made here.
class BenchPickerPane final : public CKV3CustomPickerPane {
 public:
  CKV3ResourceCollection* GetCollection() override { return collection; }
  CKV3ResourceCollection* collection = nullptr;

 protected:
  // Each call builds a new tree for the id, and an id without a case gives nullptr, so a further
  // widget needs its own case here.
  CWidget* LoadWidget(uint32_t id) override {
    switch (id) {
      case kControlPaneFrameId: {
        // The content goes in after the frame's first child, as in the program's frame.
        CWidget* frame = BenchWidget(id, 300, 340);
        (void)frame->AddChild(BenchWidget(kControlPaneHandleId, 300, 16), 0);
        return frame;
      }
      case li::kPickerPane: {
        // 324 is what the frame's 340 leaves beside the 16-pixel handle. The 178 of the item
        // viewport has room for two 88-pixel cells side by side, 176 in all.
        CWidget* tree = BenchWidget(id, 300, 324);
        CWidget* categories = BenchWidget(rp::kCategoryViewport, 80, 250);
        (void)categories->AddChild(BenchWidget(rp::kCategoryContent, 80, 0), 0);
        CWidget* items = BenchWidget(rp::kItemViewport, 178, 286);
        (void)items->AddChild(BenchWidget(rp::kItemContent, 178, 0), 0);
        (void)tree->AddChild(categories, 0);
        (void)tree->AddChild(items, 0);
        return tree;
      }
      case li::kPickerCell: {
        CWidget* cell = BenchWidget(id, 88, 88);
        // Built by hand because BenchWidget makes a CCoWidget, while the preview is an image
        // widget.
        auto* preview = new CImWidget();
        preview->SetId(li::kPickerPreview);
        (void)preview->SetSize(80, 50, 0);
        (void)cell->AddChild(preview, 0);
        return cell;
      }
      case rp::kListButton: {
        CWidget* button = BenchWidget(id, 80, 22);
        (void)button->AddChild(BenchWidget(rp::kListButtonFace, 80, 22), 0);
        return button;
      }
      case rp::kViewStrip:
        return BenchWidget(id, 80, 0);
      default:
        return nullptr;
    }
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    (void)frame->SetSize(300, 340, 0);
    return frame;
  }
};

// Accepts a file by the second byte of the PNG signature, 0x89 'P' 'N' 'G'. A failed read or a
// file shorter than four bytes is refused.
uint32_t BenchPngTest(gCStream* file, CKV3ResourceCategory*) {
  uint8_t head[4] = {};
  uint64_t got = 0;
  return file->ReadCounted(head, 4, &got) == kStatusOk && got == 4 && head[1] == 'P';
}

struct BenchLibrary {
  std::string root;
  std::vector<std::string> files;
};

// 300 pictures of soft colour fields, written once by our own encoder.
const BenchLibrary& Library() {
  // The static runs this block once, on the first call, and both benchmarks then share the same
  // files. Each calls Library() before its loop, so the encoding is not timed.
  static const BenchLibrary library = [] {
    InstallImageCodecs();
    if (EnumerateImageCodecs() != kStatusOk) BenchFail(__LINE__);
    BenchLibrary made;
    made.root = (fs::temp_directory_path() / "kv-bench-resource-panes").string();
    // Clears what an earlier run left: a stray picture in the folder would upset the exact count
    // checked after SelectView.
    fs::remove_all(made.root);
    fs::create_directories(made.root + "/program");
    fs::create_directories(made.root + "/user/Pickers");
    CImage image(kSide, kSide);
    for (int32_t n = 0; n < kPictures; ++n) {
      auto* p = reinterpret_cast<uint32_t*>(image.GetPixels());
      // Rows are stepped by GetPixelsPerRow, which may differ from kSide. The sums wrap at 256:
      // for n = 10, x = 250, y = 100, red is 260 & 255 = 4, green 310 & 255 = 54 and blue 250 ^
      // 100 = 158, giving 0xFF04369E.
      for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
          p[y * image.GetPixelsPerRow() + x] = 0xFF000000u |
                                               static_cast<uint32_t>((x + n) & 0xFF) << 16 |
                                               static_cast<uint32_t>((y * 3 + n) & 0xFF) << 8 |
                                               static_cast<uint32_t>((x ^ y) & 0xFF);
      char name[32];
      std::snprintf(name, sizeof name, "/user/Pickers/p%03d.png", n);
      const std::string path = made.root + name;
      gCString text;
      (void)text.AssignUtf8(path.c_str());
      if (SaveImageToFile(gCFRef(text), &image, gCString(u"PNG"), DefaultImageSaveParams) != 0)
        BenchFail(__LINE__);
      made.files.push_back(path);
    }
    return made;
  }();
  return library;
}

void BM_SelectViewOf300Pictures(benchmark::State& state) {
  const BenchLibrary& library = Library();
  CKV3ResourceCollection collection;
  collection.rootIsCategory = 0;
  collection.SetFileFilterCallback(BenchPngTest);
  gCString p, u;
  (void)p.AssignUtf8((library.root + "/program/").c_str());
  (void)u.AssignUtf8((library.root + "/user/").c_str());
  gCFolderRef program(p), user(u);
  if (collection.Init(0, nullptr, &program, &user, 1, kNoCollectionRecord) != kStatusOk)
    BenchFail(__LINE__);
  CWidget root;
  (void)root.SetSize(800, 600, 0);
  // Declared after the collection and the root widget, so it is destroyed before both; it holds a
  // pointer to the first and was created under the second.
  BenchPickerPane pane;
  pane.collection = &collection;
  if (const gCStatus made = pane.Create(nullptr, &root, 0)) BenchFail(static_cast<int>(made));
  // Pickers is the one folder made below either root, so the category is taken by index and its id
  // read back for SelectView.
  const auto category = static_cast<int32_t>(collection.GetCategoryAt(0)->GetId());
  for (auto _ : state) {
    // The count is checked on every pass, since a pane that built too few cells would otherwise
    // look fast.
    if (pane.SelectView(category, 0) != kStatusOk || pane.ItemControls().Count() != kPictures)
      BenchFail(__LINE__);
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_SelectViewOf300Pictures)->Unit(benchmark::kMillisecond);

// libpng reading every file into a 32-bit buffer: the decode alone.
void BM_LibpngDecodesThe300Files(benchmark::State& state) {
  const BenchLibrary& library = Library();
  // 256 * 256 * 4 = 262,144 bytes, allocated once and overwritten by each file.
  std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    for (const std::string& path : library.files) {
      // libpng's simplified reader needs a zeroed structure with the version set, so each file
      // starts with a new one.
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (png_image_begin_read_from_file(&image, path.c_str()) == 0) BenchFail(__LINE__);
      // Set after the header is read, which fills in the file's own format, and before the pixels
      // are converted.
      image.format = PNG_FORMAT_BGRA;
      // A row stride of 0 means tightly packed rows, which the buffer's size assumes. This call
      // also frees the reader's state, so no png_image_free follows.
      if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        BenchFail(__LINE__);
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  // Counted in pictures, as for SelectView, so the two item rates can be divided directly.
  state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_LibpngDecodesThe300Files)->Unit(benchmark::kMillisecond);

}  // namespace
