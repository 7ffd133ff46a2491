/*
 * Ties references to targets and follows both ends as either is destroyed, detached or copied. A
 * Watch attached to an Observed raises the target's count; the target's destruction clears the
 * reference and calls EyeNotifTargetGone, while a detach or move elsewhere calls
 * EyeNotifDisconnect on the target left. Inner blocks set which side dies first.
 */
#include <gtest/gtest.h>

#include "quorvex_util/util_eye.h"

namespace {

class Observed : public qvx_CUtilEyeBase {
 public:
  // Called from this destructor because the object is still an Observed here; once the base
  // destructor runs, virtual calls no longer reach this class's overrides.
  ~Observed() override { EyeNotifAllTargetGone(); }
  void EyeNotifDisconnect(qvx_CUtilEyeRef *) override { ++disconnects; }
  int disconnects = 0;
};

class Watch : public qvx_CUtilEyeRef {
 public:
  void EyeNotifTargetGone() override {
    ++gone;
    if (alsoDetach) alsoDetach->EyeDetach();
  }
  int gone = 0;
  qvx_CUtilEyeRef *alsoDetach = nullptr;
};

TEST(UtilEye, TargetGoneClearsAndNotifiesEveryReference) {
  Watch a, b;
  {
    Observed target;
    a.EyeAttachTo(&target);
    b.EyeAttachTo(&target);
    EXPECT_EQ(target.GetEyeRefCnt(), 2);
  }
  EXPECT_EQ(a.gone, 1);
  EXPECT_EQ(b.gone, 1);
  EXPECT_EQ(a.EyeGetTarget(), nullptr);
  EXPECT_EQ(b.EyeGetTarget(), nullptr);
}

TEST(UtilEye, CallbackMayDetachAnotherReference) {
  Watch first, second;
  {
    Observed target;
    second.EyeAttachTo(&target);
    first.EyeAttachTo(&target);  // notified first: the list is newest first
    // The target's end reaches first, whose callback detaches second before its turn, so second is
    // cleared without a notification of its own.
    first.alsoDetach = &second;
  }
  EXPECT_EQ(first.gone, 1);
  EXPECT_EQ(second.gone, 0);
  EXPECT_EQ(second.EyeGetTarget(), nullptr);
}

TEST(UtilEye, AttachDetachesFirstAndIgnoresTheSameTarget) {
  Observed one, two;
  Watch ref;
  ref.EyeAttachTo(&one);
  ref.EyeAttachTo(&one);
  EXPECT_EQ(one.GetEyeRefCnt(), 1);
  EXPECT_EQ(one.disconnects, 0);
  ref.EyeAttachTo(&two);
  EXPECT_EQ(one.GetEyeRefCnt(), 0);
  EXPECT_EQ(one.disconnects, 1);
  EXPECT_EQ(ref.EyeGetTarget(), &two);
  ref.EyeAttachTo(nullptr);
  EXPECT_EQ(two.disconnects, 1);
  EXPECT_EQ(ref.EyeGetTarget(), nullptr);
}

TEST(UtilEye, DestroyedReferenceLeavesItsTarget) {
  Observed target;
  {
    Watch a, b, c;
    a.EyeAttachTo(&target);
    b.EyeAttachTo(&target);
    c.EyeAttachTo(&target);
    { Watch gone(b); }
    // The copy of b was never attached, so its destruction takes nothing off the count.
    EXPECT_EQ(target.GetEyeRefCnt(), 3);
  }
  EXPECT_EQ(target.GetEyeRefCnt(), 0);
}

TEST(UtilEye, CopiesStartUnattached) {
  Observed target;
  Watch ref;
  ref.EyeAttachTo(&target);
  Watch copy(ref);
  EXPECT_EQ(copy.EyeGetTarget(), nullptr);
  Observed targetCopy(target);
  EXPECT_EQ(targetCopy.GetEyeRefCnt(), 0);
  EXPECT_EQ(target.GetEyeRefCnt(), 1);
}

}  // namespace
