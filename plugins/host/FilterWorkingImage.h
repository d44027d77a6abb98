#pragma once
// The run's result as the program keeps it: the layer manager's working image, beside the copy
// the plug-in writes into in the shared mapping. Only what the plug-in was given to write comes
// back: each out rectangle the program answered, taken from the mapping when the plug-in is
// done with it, and each channel-port write. Whatever else the plug-in does to the mapping
// stays there.
#include <cstdint>
#include <vector>

#include "framework/core/PointRect.h"

class CImageBase;

class FilterWorkingImage {
 public:
  // `image`: the layer manager's working image, four or three bytes a pixel of 8-bit samples;
  // `channels` of the layer; `initialise`: the image starts as the layer, and a switch to
  // planes takes the layer's planes (through `readPlane`).
  FilterWorkingImage(CImageBase* image, int32_t width, int32_t height, int32_t channels,
                     bool initialise);

  // The image into the mapping's image region, as the plug-in first sees it.
  void CopyTo(uint8_t* mapping) const;
  // An out rectangle the plug-in asks for: false when it is refused (empty, outside the layer,
  // planes outside its channels or its sample size not the layer's, or not fitting the image
  // as it is laid out). The rectangle asked before is taken back from `mapping` first; a
  // single plane of a layer of more channels switches the image to planes (once a run),
  // reading each of the layer's planes with `readPlane` and rewriting the mapping's copy.
  template <typename ReadPlane>
  bool Admit(const IRect& rect, int32_t lo, int32_t hi, int32_t planeBytes, uint8_t* mapping,
             ReadPlane readPlane);
  // Takes back the rectangle answered last, when there is one.
  void TakeBack(const uint8_t* mapping);
  // A channel port's write of one plane over `rect`, rows of `rowBytes` from `rows`: false for a
  // plane or rect outside the image.
  bool WritePlane(int32_t plane, const IRect& rect, const uint8_t* rows, uint64_t rowBytes);
  bool Planar() const { return planar_; }
  int32_t PixelBytes() const { return pixelBytes_; }

 private:
  struct Answered {
    IRect rect{};
    int32_t lo = 0;
    int32_t hi = 0;
    bool planar = false;
  };
  bool Fits(const IRect& rect, int32_t lo, int32_t hi, bool planar) const;
  void SwitchToPlanes(uint8_t* mapping, const std::vector<std::vector<uint8_t>>& planes);
  uint8_t* Row(int32_t y) const;
  uint8_t* Raw() const;

  CImageBase* image_;
  int32_t width_;
  int32_t height_;
  int32_t channels_;
  int32_t pixelBytes_;
  bool initialise_;
  bool planar_ = false;
  bool pending_ = false;
  Answered answered_;
};

template <typename ReadPlane>
bool FilterWorkingImage::Admit(const IRect& rect, int32_t lo, int32_t hi, int32_t planeBytes,
                               uint8_t* mapping, ReadPlane readPlane) {
  TakeBack(mapping);
  if (planeBytes != 1 || rect.left >= rect.right || rect.top >= rect.bottom || lo < 0 || hi < lo ||
      hi >= channels_)
    return false;
  const bool switching = hi == lo && channels_ > 1 && !planar_;
  if (!Fits(rect, lo, hi, planar_ || switching)) return false;
  if (switching) {
    std::vector<std::vector<uint8_t>> layerPlanes;
    if (initialise_)
      for (int32_t i = 0; i < channels_; ++i) layerPlanes.push_back(readPlane(i));
    SwitchToPlanes(mapping, layerPlanes);
  }
  answered_ = Answered{rect, lo, hi, planar_};
  pending_ = true;
  return true;
}
