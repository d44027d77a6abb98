// The widget base: the child list and its refusals, attributes, user data and attachments,
// focus, coordinates and ancestors.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "support/ScopedAllocFailure.h"

namespace widgettest {
namespace {

// Index 0 is the front. The loop has to stop at the count, because GetChild clamps its index and
// would go on repeating the last child.
std::vector<CWidget*> ChildrenOf(const CWidget& w) {
  std::vector<CWidget*> out;
  for (int32_t i = 0; i < w.GetChildCount(); ++i) out.push_back(w.GetChild(i));
  return out;
}

TEST(CWidget, StartsAsTheTableSays) {
  CWidget w;
  EXPECT_EQ(w.GetTypeTag(), 0x77646774u);
  EXPECT_EQ(w.GetEventMask(), 0x80u);
  EXPECT_EQ(w.GetOpacity(), 255u);
  // A bare widget starts hidden though active, so a test that needs it to take focus must show it
  // first.
  EXPECT_EQ(w.IsVisible(), 0u);
  EXPECT_EQ(w.IsActive(), 1u);
  EXPECT_EQ(w.GetTakesFocus(), 1u);
  EXPECT_EQ(w.GetPropagateOpacity(), 1u);
  EXPECT_EQ(w.GetContentBounds(), (IRect{}));
  // With no children there is nothing to clamp the index to, so the answer is null.
  EXPECT_EQ(w.GetChild(0), nullptr);
  EXPECT_FLOAT_EQ(w.GetConstantFactor(), 0.7f);
}

TEST(CWidget, ChildListOrderAndClamping) {
  CWidget parent;
  CWidget *a = new CWidget(), *b = new CWidget(), *c = new CWidget();
  for (CWidget* w : {a, b, c}) ASSERT_EQ(parent.AddChild(w, 0), 0u);
  // The last added is the front.
  EXPECT_EQ(ChildrenOf(parent), (std::vector<CWidget*>{c, b, a}));
  EXPECT_EQ(c->GetParent(), &parent);
  CWidget *far = new CWidget(), *before = new CWidget();
  // Positions are clamped to the list: 99 puts the child at the back and -5 at the front.
  ASSERT_EQ(parent.InsertChild(far, 99, 0), 0u);
  ASSERT_EQ(parent.InsertChild(before, -5, 0), 0u);
  EXPECT_EQ(ChildrenOf(parent), (std::vector<CWidget*>{before, c, b, a, far}));
  // Reading clamps as well. With five children the last index is 4, so 5 gives the last child and
  // -1 the first.
  EXPECT_EQ(parent.GetChild(5), far);
  EXPECT_EQ(parent.GetChild(-1), before);
  EXPECT_EQ(parent.IndexOfChild(a), 3u);
  EXPECT_EQ(parent.IndexOfChild(&parent), 0xFFFFFFFFu);
  // The count takes in the widget itself: five children and the parent.
  EXPECT_EQ(parent.CountWidgets(), 6u);

  // The first move turns before, c, b, a, far into c, b, a, far, before; index 3 of that new order
  // is far, which the next move brings to the front.
  parent.MoveChildToBack(0, 0);
  parent.MoveChildToFront(3, 0);
  EXPECT_EQ(ChildrenOf(parent), (std::vector<CWidget*>{far, c, b, a, before}));
  parent.MoveChildBefore(before, b, 0);
  EXPECT_EQ(ChildrenOf(parent), (std::vector<CWidget*>{far, c, before, b, a}));
  a->BringToFront(0);
  EXPECT_EQ(parent.GetChild(0), a);
  a->SendToBack(0);
  EXPECT_EQ(ChildrenOf(parent), (std::vector<CWidget*>{far, c, before, b, a}));
  // Out of range: nothing.
  parent.MoveChildToFront(9, 0);
  // Deleting does not clamp as GetChild does, or -1 would destroy the front child. The status is 0
  // although nothing was deleted.
  EXPECT_EQ(parent.DeleteChildAt(-1, 0), 0u);
  EXPECT_EQ(parent.GetChildCount(), 5);
}

TEST(CWidget, RefusedChildrenAreNotLinked) {
  // The links made below form the chain other, child, grandchild, which supplies both a child that
  // already has a parent and ancestors that must not be put under their own descendants. A link of
  // that kind would close a loop that a walk to the root could not leave.
  CWidget parent, other;
  CWidget* child = new CWidget();
  ASSERT_EQ(other.AddChild(child, 0), 0u);
  CWidget* grandchild = new CWidget();
  ASSERT_EQ(child->AddChild(grandchild, 0), 0u);
  struct Case {
    const char* what;
    CWidget* target;
    CWidget* child;
  } cases[] = {
      {"null", &parent, nullptr},
      {"already in another list", &parent, child},
      {"itself", child, child},
      {"an ancestor of the new parent", grandchild, &other},
      {"the parent's parent", grandchild, child},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t count = c.target->GetChildCount();
    EXPECT_EQ(c.target->AddChild(c.child, 0), kStatusBadParameter);
    // Both ways in have to refuse the same children, and the count shows that a refusal left no
    // entry behind.
    EXPECT_EQ(c.target->InsertChild(c.child, 0, 0), kStatusBadParameter);
    EXPECT_EQ(c.target->GetChildCount(), count);
  }
  EXPECT_EQ(child->GetParent(), &other);
  EXPECT_EQ(other.GetChildCount(), 1);
  EXPECT_EQ(grandchild->MoveToParent(nullptr, 0), kStatusBadParameter);
  // A move has to check the new parent before it unlinks the child; otherwise a refusal would
  // leave the child without its old parent.
  EXPECT_EQ(child->MoveToParent(grandchild, 0), kStatusBadParameter);
  EXPECT_EQ(child->GetParent(), &other);

  // No memory for the list: 5, and the child stays the caller's.
  auto* lone = new CWidget();
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(parent.AddChild(lone, 0), kStatusNoMemory);
  }
  EXPECT_EQ(lone->GetParent(), nullptr);
  EXPECT_EQ(parent.GetChildCount(), 0);
  delete lone;
}

TEST(CWidget, FindingDeletingAndRemoving) {
  CWidget root;
  CWidget* a = new CWidget();
  a->Name() = gCString(u"a");
  a->SetId(7);
  CWidget* b = new CWidget();
  b->Name() = gCString(u"b");
  b->SetId(8);
  ASSERT_EQ(root.AddChild(a, 0), 0u);
  ASSERT_EQ(a->AddChild(b, 0), 0u);
  // The search goes below the direct children: b is a child of a, not of root.
  EXPECT_EQ(root.FindChildByName(gCString(u"b")), b);
  EXPECT_EQ(root.FindChildById(8), b);
  EXPECT_EQ(root.FindChildById(99), nullptr);
  // Both names empty count as equal: the search starts with the widget itself.
  EXPECT_EQ(root.FindChildByName(gCString()), &root);
  EXPECT_EQ(b->HasAncestor(&root), 1u);
  // A widget is not its own ancestor, which is also why the search for the name "b" further down
  // finds none.
  EXPECT_EQ(b->HasAncestor(b), 0u);
  EXPECT_EQ(b->FindAncestorById(7), a);
  EXPECT_EQ(b->FindAncestorByName(gCString(u"a")), a);
  EXPECT_EQ(b->HasAncestorNamed(gCString(u"b")), 0u);
  // Root was never given an id and matches 0, so asking for 0 finds any ancestor whose id was left
  // unset.
  EXPECT_EQ(b->HasAncestorWithId(0), 1u);

  // By name and id only among the children, not deeper.
  EXPECT_EQ(root.DeleteChildByName(gCString(u"b"), 0), 0u);
  EXPECT_EQ(root.DeleteChildById(8, 0), 0u);
  EXPECT_EQ(a->GetChildCount(), 1);
  // Removing unlinks without deleting, so b is the test's to look after until the move below hands
  // it to root.
  EXPECT_EQ(a->RemoveChild(b, 0), 0u);
  EXPECT_EQ(b->GetParent(), nullptr);
  ASSERT_EQ(b->MoveToParent(&root, 0), 0u);
  EXPECT_EQ(root.GetChild(0), b);
  EXPECT_EQ(b->DetachFromParent(0), 0u);
  // Detaching a widget that has no parent succeeds and does nothing.
  EXPECT_EQ(b->DetachFromParent(0), 0u);
  // Detached from root, b is no longer deleted along with the tree, so the test has to do it.
  delete b;
  EXPECT_EQ(root.DeleteChildById(7, 0), 0u);
  EXPECT_EQ(root.GetChildCount(), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(root.AddChild(new CWidget(), 0), 0u);
  EXPECT_EQ(root.DeleteAllChildren(0), 0u);
  EXPECT_EQ(root.GetChildCount(), 0);
}

// Counts deletions of attachments.
struct Attached : gCCmdTarget {
  // The counter is borrowed and must outlive the object, so the test declares it outside the block
  // that holds the widget.
  explicit Attached(int* counter) : deleted(counter) {}
  ~Attached() override { ++*deleted; }
  int* deleted;
};

TEST(CWidget, UserDataAndAttachments) {
  int deleted = 0;
  {
    CWidget w;
    // The slots are 0 to 7. The setters answer 1 when the value is stored and 0 when the slot is
    // refused, the reverse of the status codes, where 0 is success.
    EXPECT_EQ(w.SetUserData(7, 0x1122334455667788u), 1u);
    EXPECT_EQ(w.SetUserData(8, 1), 0u);
    EXPECT_EQ(w.GetUserData(7), 0x1122334455667788u);
    EXPECT_EQ(w.GetUserData(8), 0u);
    EXPECT_EQ(w.DeleteAttachment(8), kStatusBadParameter);
    // An empty slot within range is told apart from a bad index by its own status; 0 is kept for
    // an attachment that was really deleted.
    EXPECT_EQ(w.DeleteAttachment(3), kStatusHandled);
    EXPECT_EQ(w.SetAttachment(8, nullptr), 0u);
    auto* first = new Attached(&deleted);
    EXPECT_EQ(w.SetAttachment(3, first), 1u);
    EXPECT_EQ(w.GetAttachment(3), first);
    // The slot must be cleared along with the deletion, or the widget's destructor would delete
    // the object a second time.
    EXPECT_EQ(w.DeleteAttachment(3), 0u);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(w.GetAttachment(3), nullptr);
    // The lowest and highest slots are filled, so a cleanup that missed either end would leave the
    // total at 2 instead of 1 + 2 = 3.
    EXPECT_EQ(w.SetAttachment(0, new Attached(&deleted)), 1u);
    EXPECT_EQ(w.SetAttachment(7, new Attached(&deleted)), 1u);
  }
  // The destructor deletes what is still attached.
  EXPECT_EQ(deleted, 3);
}

TEST(CWidget, VisibilityAndOpacityInvalidateOnlyOnChange) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 10, 10, 20, 20);
  // Drops what adding the box recorded, so the checks below see only the effect of each setter.
  root.Clear();
  box->SetVisible(1, 0);
  EXPECT_TRUE(root.invalid.empty());
  EXPECT_EQ(root.updates, 0);
  // The second argument asks for an update at once, and that happens even though the value is
  // unchanged and nothing was invalidated.
  box->SetVisible(1, 1);
  EXPECT_TRUE(root.invalid.empty());
  EXPECT_EQ(root.updates, 1);
  box->SetVisible(0, 0);
  EXPECT_EQ(root.invalid, (std::vector<std::string>{"10,10,30,30"}));
  root.Clear();
  // Hidden: its opacity changes nothing on the screen.
  box->SetOpacity(100, 0);
  EXPECT_TRUE(root.invalid.empty());
  // Showing the box records the first rectangle. Its opacity was already set to 100 while hidden,
  // so repeating that adds nothing, and only the change to 50 records the second.
  box->SetVisible(1, 0);
  box->SetOpacity(100, 0);
  box->SetOpacity(50, 1);
  EXPECT_EQ(root.invalid, (std::vector<std::string>{"10,10,30,30", "10,10,30,30"}));
  EXPECT_EQ(root.updates, 1);
  EXPECT_EQ(box->GetOpacity(), 50u);
}

TEST(CWidget, FocusChainStopsAtAnInactiveAncestor) {
  RecordingRoot root;
  CWidget* pane = Add(&root, 0, 0, 100, 100);
  CWidget* group = Add(pane, 0, 0, 100, 100);
  CWidget* button = Add(group, 0, 0, 10, 10);
  button->TakeFocus(1);
  EXPECT_EQ(root.focused, button);
  // Each ancestor remembers just its direct child on the way to the focus, and the focused widget
  // names itself. HasFocus is thus also true for the containers along that path.
  EXPECT_EQ(root.GetFocusChild(), pane);
  EXPECT_EQ(button->GetFocusChild(), button);
  EXPECT_EQ(button->HasFocus(), 1u);
  EXPECT_EQ(group->HasFocus(), 1u);

  CWidget* other = Add(group, 20, 0, 10, 10);
  pane->SetActive(0);
  other->SetFocus(1);
  // Set up to the inactive pane only; the pane and the root keep their old focus.
  EXPECT_EQ(group->GetFocusChild(), other);
  EXPECT_EQ(pane->GetFocusChild(), group);
  EXPECT_EQ(root.focused, button);
  // An invisible widget does not take it at all.
  pane->SetActive(1);
  other->SetVisible(0, 0);
  // Puts the group's remembered child back to the button, which the attempt under the inactive
  // pane had changed to other.
  button->TakeFocus(1);
  other->TakeFocus(1);
  EXPECT_EQ(root.focused, button);
  EXPECT_EQ(other->HasFocus(), 0u);
  // Outside a tree with a backdrop at its top there is no focus.
  CWidget loose;
  CWidget* inner = new CWidget();
  ASSERT_EQ(loose.AddChild(inner, 0), 0u);
  inner->SetVisible(1, 0);
  loose.SetVisible(1, 0);
  inner->TakeFocus(1);
  // The chain of focus children is still recorded without a backdrop, so a remembered child does
  // not by itself mean that it has the focus.
  EXPECT_EQ(loose.GetFocusChild(), inner);
  EXPECT_EQ(inner->HasFocus(), 0u);
}

TEST(CWidget, CoordinatesThroughTheChain) {
  RecordingRoot root;
  CWidget* a = Add(&root, 100, 50, 200, 200);
  CWidget* b = Add(a, 10, 20, 50, 50);
  IPoint p{1, 2};
  // Each level adds its own origin: 1 + 10 + 100 = 111 and 2 + 20 + 50 = 72.
  b->LocalToRoot(p);
  EXPECT_EQ(p, (IPoint{111, 72}));
  b->RootToLocal(p);
  EXPECT_EQ(p, (IPoint{1, 2}));
  IRect r{0, 0, 5, 5};
  b->LocalToWindowRect(r);
  EXPECT_EQ(r, (IRect{110, 70, 115, 75}));
  b->WindowToLocalRect(r);
  EXPECT_EQ(r, (IRect{0, 0, 5, 5}));
  // Only b's own origin is applied here, not that of a, so (1, 2) becomes (11, 22).
  b->LocalToParent(p);
  EXPECT_EQ(p, (IPoint{11, 22}));
  b->ParentToLocalRect(r);
  EXPECT_EQ(r, (IRect{-10, -20, -5, -15}));
  // A root applies nothing of its own.
  IPoint q{3, 4};
  root.LocalToRoot(q);
  EXPECT_EQ(q, (IPoint{3, 4}));
  EXPECT_EQ(b->GetBackdrop(), &root);
  EXPECT_EQ(root.GetBackdrop(), &root);
  CWidget plain;
  EXPECT_EQ(plain.GetBackdrop(), nullptr);
}

}  // namespace
}  // namespace widgettest
