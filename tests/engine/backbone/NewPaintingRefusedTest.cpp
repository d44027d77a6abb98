// A new painting the canvas refuses leaves the engine's record of the open painting as it was:
// its size, name, file, resolution, unit and unsaved state.
#include <gtest/gtest.h>

#include "BackboneTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "support/ScopedEnvironment.h"

namespace newpaintingrefused {
namespace {

using namespace backbonetest;
using namespace engine_msg;

class RefusedPainting : public BackboneStand {
 protected:
  void SetUp() override {
    BackboneStand::SetUp();
    StartEngine();
    CProjectInfo painting(64, 48, gCString(u"sketch"), gCString(), nullptr);
    painting.file = gCFRef(gCString(u"/home/someone/sketch.ptg"));
    painting.resolution = 150.0f;
    painting.units = 2;
    ASSERT_EQ(Send(kNewPainting, Ptr(&painting)), 0);
    ASSERT_EQ(Send(kModified, 0), 0);
  }
  CProjectInfo* Info() {
    CProjectInfo* info = nullptr;
    (void)Send(kPaintingInfo, Ptr(&info), 0);
    return info;
  }
  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
};

TEST_F(RefusedPainting, TheOpenPaintingKeepsItsRecord) {
  ASSERT_NE(Info(), nullptr);
  ASSERT_EQ(Info()->modified, 1u);
  // A side of 0 the canvas refuses before it changes anything.
  CProjectInfo refused(0, 30, gCString(u"Untitled"), gCString(), nullptr);
  refused.resolution = 300.0f;
  refused.units = 1;
  log.clear();
  EXPECT_NE(Send(kNewPainting, Ptr(&refused)), 0);
  CProjectInfo* info = Info();
  EXPECT_EQ(info->width, 64u);
  EXPECT_EQ(info->height, 48u);
  EXPECT_EQ(info->name, gCString(u"sketch"));
  gCString path;
  info->GetPathText(&path);
  EXPECT_EQ(path, gCString(u"/home/someone/sketch.ptg"));
  EXPECT_EQ(info->resolution, 150.0f);
  EXPECT_EQ(info->units, 2u);
  EXPECT_EQ(info->modified, 1u) << "the old painting is not passed off as saved";
  EXPECT_EQ(engine->GetCanvas()->GetWidth(), 64);
  EXPECT_TRUE(UiSaw(kNewPainting)) << "the interface hears the painting it still shows";

  // One the canvas takes replaces the record.
  CProjectInfo taken(80, 60, gCString(u"Untitled"), gCString(), nullptr);
  EXPECT_EQ(Send(kNewPainting, Ptr(&taken)), 0);
  EXPECT_EQ(Info()->width, 80u);
  EXPECT_EQ(Info()->name, gCString(u"Untitled"));
  EXPECT_EQ(Info()->modified, 0u);
}

}  // namespace
}  // namespace newpaintingrefused
