#pragma once

class CToolBase;

// While one is open on a thread, CToolBase::SamplePaintLoad of its tool keeps on that thread
// what it last found at a place across the head (the sums of the window it averaged, or the
// entries and blends across it interpolated) and takes it again for a call at the same place
// and width: along a row the place often stays put while the mix runs on. Open it only where
// the tool's paint loads and head profile hold still, as over a band of a quad (the bands read
// them at once, so no Dab may change them).
class LoadWindowScope {
 public:
  explicit LoadWindowScope(const CToolBase* tool);
  ~LoadWindowScope();
  LoadWindowScope(const LoadWindowScope&) = delete;
  LoadWindowScope& operator=(const LoadWindowScope&) = delete;

 private:
  const CToolBase* outer_;
};
