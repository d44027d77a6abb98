/*
 * Runs random list operations on a CLayerManager and repeats each one on a plain vector of types
 * and ids, which must match afterwards. ListModelRun::Step takes a fresh snapshot as its model,
 * picks one operation, and that operation works out the expected list, status and journal entries
 * by itself. After each step the pairing of groups and the current layer are checked over the
 * whole list. The seed fixes the sequence, so a failure can be repeated from the seed in its
 * trace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ManagerTestSupport.h"

namespace {

// The list as a plain model: each layer's type and unique id, bottom first.
struct ModelLayer {
  int32_t type;
  uint32_t id;
  bool operator==(const ModelLayer&) const = default;
};
using Model = std::vector<ModelLayer>;

Model Snapshot(const CLayerManager& m) {
  Model out;
  for (int32_t i = 0; i < m.GetLayerCount(); ++i)
    out.push_back({m.GetLayer(i)->GetType(), m.GetLayer(i)->GetUniqueId()});
  return out;
}

// Types 1 and 2 are begin markers and 3 is an end marker, so these are the remaining types that
// hold content.
bool IsContent(int32_t type) { return type == 0 || type == 4 || type == 5; }

// The end marker of the group begun at h, by nesting.
int32_t ModelGroupEnd(const Model& model, int32_t h) {
  int32_t depth = 0;
  for (int32_t i = h - 1; i >= 0; --i) {
    if (model[i].type == 1 || model[i].type == 2) ++depth;
    if (model[i].type == 3) {
      if (depth == 0) return i;
      --depth;
    }
  }
  return -1;
}

void ExpectPairedAndCurrentOnContent(const CLayerManager& m) {
  const Model model = Snapshot(m);
  for (int32_t i = 0; i < m.GetLayerCount(); ++i) {
    const CLayerBase* l = m.GetLayer(i);
    if (IsGroupBeginMarker(l->GetType())) {
      // The manager's search is held against the model's own walk, so the two must agree without
      // sharing code.
      const int32_t e = m.FindGroupEnd(i);
      EXPECT_EQ(e, ModelGroupEnd(model, i)) << "group at " << i;
    }
    if (l->GetType() == kLayerGroupEnd) {
      const CLayerBase* begin = m.GetLayer(l->groupBeginIndex);
      // Stops here if the index leads nowhere, because the type check below reads through the
      // pointer.
      ASSERT_NE(begin, nullptr);
      EXPECT_GT(l->groupBeginIndex, i);
      EXPECT_TRUE(IsGroupBeginMarker(begin->GetType())) << "end at " << i;
    }
  }
  const bool anyContent = std::any_of(model.begin(), model.end(),
                                      [](const ModelLayer& l) { return IsContent(l.type); });
  ASSERT_GE(m.GetCurrentIndex(), 0);
  ASSERT_LT(m.GetCurrentIndex(), m.GetLayerCount());
  if (anyContent) {
    EXPECT_TRUE(IsContent(m.GetCurrentLayer()->GetType()));
  }
}

class ListModelRun {
 public:
  explicit ListModelRun(uint32_t seed) : rng_(seed) {
    m_.SetCanvas(&canvas_);
    BuildList(m_, "p");
  }

  void Step() {
    // Clearing the journal and taking the model anew ties the entry counts and the comparison to
    // this one operation.
    journal_.entries.clear();
    model_ = Snapshot(m_);
    const int32_t count = m_.GetLayerCount();
    switch (Pick(0, 6)) {
      case 0:
        AddContent(count);
        break;
      case 1:
        AddGroup(count);
        break;
      case 2:
        Remove(Pick(0, count - 1));
        break;
      case 3:
        // Targets reach two past either end to try the clamping. The default case is a second move
        // whose target stays inside the list, so moves come up in two of the seven picks.
        Move(Pick(0, count - 1), Pick(-2, count + 2));
        break;
      case 4:
        Clear(Pick(0, count - 1));
        break;
      case 5:
        ReplaceByText(Pick(0, count - 1));
        break;
      default:
        Move(Pick(0, count - 1), Pick(0, count - 1));
        break;
    }
    ExpectPairedAndCurrentOnContent(m_);
  }
  CLayerManager& Manager() { return m_; }

 private:
  int32_t Pick(int32_t lo, int32_t hi) {
    // Both bounds are included, so an upper bound on an existing index has to be count - 1.
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng_);
  }

  void AddContent(int32_t count) {
    const int32_t position = Pick(-2, count + 2);
    // Type -1 also makes a layer of type 0, but a fresh one, and the journal keeps the -1 as it
    // was asked for.
    const int32_t type = Pick(0, 1) ? -1 : 0;
    ASSERT_EQ(m_.AddLayer(Pick(0, 1), 1, type, position, 0), 0u);
    // A position outside the list lands at its nearer end: with 3 layers, 5 becomes 3, on top of
    // all. The id is read from the manager, since the model can't foresee it.
    const int32_t at = std::clamp(position, 0, count);
    model_.insert(model_.begin() + at, {0, m_.GetLayer(at)->GetUniqueId()});
    EXPECT_EQ(Snapshot(m_), model_);
    EXPECT_EQ(m_.GetLayer(at)->GetFresh(), type == -1 ? 1u : 0u);
    ASSERT_EQ(journal_.entries.size(), 1u);
    EXPECT_EQ(journal_.entries[0].op, "added");
    EXPECT_EQ(journal_.entries[0].a, at);
    EXPECT_EQ(journal_.entries[0].b, type);
  }

  void AddGroup(int32_t count) {
    const int32_t at = std::clamp(Pick(-1, count + 1), 0, count);
    // The end marker goes in first and the begin marker directly above it. In between, the list
    // has an end without a begin, so both adds must succeed before the pairing is checked.
    ASSERT_EQ(m_.AddLayer(0, 1, kLayerGroupEnd, at, 0), 0u);
    ASSERT_EQ(m_.AddLayer(0, 1, Pick(0, 1) ? kLayerGroupOpen : kLayerGroupClosed, at + 1, 0), 0u);
    model_.insert(model_.begin() + at, {3, m_.GetLayer(at)->GetUniqueId()});
    model_.insert(model_.begin() + at + 1,
                  {m_.GetLayer(at + 1)->GetType(), m_.GetLayer(at + 1)->GetUniqueId()});
    EXPECT_EQ(Snapshot(m_), model_);
    ASSERT_EQ(journal_.entries.size(), 2u);
    EXPECT_EQ(journal_.entries[1].op, "added");
    EXPECT_EQ(journal_.entries[1].a, at + 1);
  }

  void Remove(int32_t index) {
    const int32_t type = model_[index].type;
    uint32_t expected = 0;
    if (IsContent(type)) {
      // The last content layer can't be removed, so there have to be at least two.
      expected = std::count_if(model_.begin(), model_.end(),
                               [](const ModelLayer& l) { return IsContent(l.type); }) > 1;
    } else if (type == 1 || type == 2) {
      const int32_t e = ModelGroupEnd(model_, index);
      for (int32_t i = 0; i < static_cast<int32_t>(model_.size()); ++i) {
        // Members go with their group, so a content layer must remain above or below it. With the
        // types 0 3 0 1 the group may go because of layer 0; with 3 0 1 it may not. End markers
        // reach neither branch and are refused.
        if ((i > index || i < e) && model_[i].type == 0) expected = 1;
      }
    }
    EXPECT_EQ(m_.CanDeleteLayer(index), expected);
    const gCStatus status = m_.RemoveLayer(index);
    if (!expected) {
      // A refused removal leaves no trace, neither in the list nor in the journal.
      EXPECT_EQ(status, kStatusBadParameter);
      EXPECT_EQ(Snapshot(m_), model_);
      EXPECT_TRUE(journal_.entries.empty());
      return;
    }
    EXPECT_EQ(status, 0u);
    if (IsContent(type)) {
      model_.erase(model_.begin() + index);
      ASSERT_EQ(journal_.entries.size(), 3u);
      EXPECT_EQ(journal_.entries[0].a, static_cast<int32_t>(kUndoRemoveLayer));
      EXPECT_EQ(journal_.entries[0].b, index);
      EXPECT_EQ(journal_.entries[1].op, "layer");
      EXPECT_EQ(journal_.entries[2].op, "end");
    } else {
      const int32_t e = ModelGroupEnd(model_, index);
      // Erases both markers and all between them; the + 1 is there because the range excludes its
      // end. The journal then has one entry for the group, not three as for a single layer.
      model_.erase(model_.begin() + e, model_.begin() + index + 1);
      ASSERT_EQ(journal_.entries.size(), 1u);
      EXPECT_EQ(journal_.entries[0].op, "groupDelete");
      EXPECT_EQ(journal_.entries[0].a, index);
      EXPECT_EQ(journal_.entries[0].c, e);
    }
    EXPECT_EQ(Snapshot(m_), model_);
  }

  void Move(int32_t from, int32_t to) {
    // End markers are moved only with their group.
    if (model_[from].type == 3) return;
    const int32_t count = static_cast<int32_t>(model_.size());
    int32_t bottom = from;
    if (model_[from].type == 1 || model_[from].type == 2) bottom = ModelGroupEnd(model_, from);
    const int32_t size = from - bottom + 1;
    // `to` is where the top of the block shall end, so it can't go below size - 1. With 5 layers
    // and a block of 3, a target of 0 becomes 2 and the block starts at 0; a target of 9 becomes 4
    // and it starts at 2.
    const int32_t landed = std::clamp(to, size - 1, count - 1);
    Model block(model_.begin() + bottom, model_.begin() + from + 1);
    model_.erase(model_.begin() + bottom, model_.begin() + from + 1);
    model_.insert(model_.begin() + (landed - size + 1), block.begin(), block.end());
    // A negative target wraps in the cast, -2 to 0xFFFFFFFE, and is still expected to end at the
    // bottom, so the manager has to read it as negative. It writes the index really reached back
    // into `second`.
    LayerPairRecord pair{static_cast<uint32_t>(from), 0, static_cast<uint32_t>(to), 0};
    ASSERT_EQ(m_.MoveLayer(&pair, 1), 0u);
    EXPECT_EQ(Snapshot(m_), model_);
    EXPECT_EQ(pair.second, static_cast<uint32_t>(landed));
    ASSERT_EQ(journal_.entries.size(), 3u);
    EXPECT_EQ(journal_.entries[0].a, static_cast<int32_t>(kUndoMoveLayer));
    EXPECT_EQ(journal_.entries[0].b, from);
    EXPECT_EQ(journal_.entries[0].c, block.back().type);
    EXPECT_EQ(journal_.entries[1].pair.first, static_cast<uint32_t>(from));
    EXPECT_EQ(journal_.entries[1].pair.second, static_cast<uint32_t>(landed));
  }

  void Clear(int32_t index) {
    const gCStatus status = m_.ClearLayer(index);
    // Content layers keep their type and id when cleared, so the snapshot stays equal for them as
    // well as for the refused markers.
    EXPECT_EQ(status, IsContent(model_[index].type) ? kStatusOk : kStatusBadParameter);
    EXPECT_EQ(Snapshot(m_), model_);
  }

  void ReplaceByText(int32_t index) {
    // No text layers can be made without their code: the list stays as it was.
    const gCStatus status = m_.ReplaceLayerType(index, kLayerText);
    // For a marker the request succeeds with nothing done; for content it fails when the text
    // layer can't be made.
    EXPECT_EQ(status, IsContent(model_[index].type) ? kStatusNoMemory : kStatusOk);
    EXPECT_EQ(Snapshot(m_), model_);
  }

  std::mt19937 rng_;
  // Declared before the manager, as are the journal and its scope, so that they exist before it
  // and outlive it; the manager is given a pointer to this canvas.
  FakeCanvasView canvas_{64, 48};
  RecordingJournal journal_;
  ScopedJournal scoped_{&journal_};
  CLayerManager m_;
  Model model_;
};

TEST(LayerListModel, RandomOperationsKeepGroupsPairedAndTheCurrentLayerOnContent) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    ListModelRun run(seed);
    // An assert in a helper leaves only that helper, so the loop itself has to stop after a fatal
    // failure.
    for (int step = 0; step < 120 && !testing::Test::HasFatalFailure(); ++step) run.Step();
    if (testing::Test::HasFailure()) break;
  }
}

}  // namespace
