/*
 * Exercises the growing array template: how its block grows and is reset, what a bad index throws,
 * and what a failed growth leaves. Filled supplies ints whose values reveal their position,
 * Tracked counts live elements and can fail an assignment, and Huge makes the block size overflow.
 * Tracked counts in statics that outlive a test, so a test using it has to end with both counters
 * back at 0.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "qvx_test_alloc.h"
#include "quorvex_util/util_array_out_of_range.h"
#include "quorvex_util/util_str.h"
#include "util/cont/util_array.h"

namespace {

// An element that counts its lives and can be told to fail its next assignment.
struct Tracked {
  // Constructions minus destructions, copies included, so temporaries count as well as the
  // elements in a block.
  static int live;
  // Countdown to the failing assignment: 2 lets one pass and fails the second, 0 fails none.
  static int assignsBeforeThrow;
  int value = 0;
  Tracked() { ++live; }
  Tracked(const Tracked &other) : value(other.value) { ++live; }
  Tracked &operator=(const Tracked &other) {
    // Thrown before value changes; the countdown then rests at 0, so later assignments succeed
    // again.
    if (assignsBeforeThrow > 0 && --assignsBeforeThrow == 0) throw std::runtime_error("assignment failed");
    value = other.value;
    return *this;
  }
  ~Tracked() { --live; }
};
int Tracked::live = 0;
int Tracked::assignsBeforeThrow = 0;

// Element i holds 100 + i, so Filled(4) ends in 103.
qvx_CUtilArray<int> Filled(int cnt) {
  qvx_CUtilArray<int> array;
  array.SetCnt(cnt);
  for (int i = 0; i < cnt; ++i) array.SetAt(i, 100 + i);
  return array;
}

TEST(UtilArray, GrowthDoublesResetsAndNeverShrinks) {
  qvx_CUtilArray<int> array;
  array.SetCnt(0);
  EXPECT_EQ(array.GetData(), nullptr);
  EXPECT_EQ(array.GetAllocCnt(), 0);
  EXPECT_EQ(array.GetCnt(), 0);

  array.SetCnt(5);
  EXPECT_EQ(array.GetAllocCnt(), 5);
  EXPECT_EQ(array.GetCnt(), 5);
  for (int i = 0; i < 5; ++i) array.SetAt(i, i + 1);
  // One more than the capacity of 5 doubles it to 10, and the old elements move along.
  array.SetCnt(6);
  EXPECT_EQ(array.GetAllocCnt(), 10);
  EXPECT_EQ(array[4], 5);
  array.SetAt(5, 6);

  array.SetCnt(3);
  EXPECT_EQ(array.GetAllocCnt(), 10);
  EXPECT_EQ(array.GetCnt(), 3);
  // Positions past the count are read through GetData, since operator[] would throw there.
  for (int i = 3; i < 6; ++i) EXPECT_EQ(array.GetData()[i], 0) << "position " << i << " was not reset";
  EXPECT_EQ(array[2], 3);

  array.SetCnt(25);  // doubling (20) does not cover 25: exactly 25
  EXPECT_EQ(array.GetAllocCnt(), 25);

  // A negative count is taken as 0 and keeps the block.
  array.SetCnt(-1);
  EXPECT_EQ(array.GetCnt(), 0);
  EXPECT_EQ(array.GetAllocCnt(), 25);
}

TEST(UtilArray, SetAllocCntKeepsTheElementsInUse) {
  qvx_CUtilArray<int> array = Filled(4);
  // A capacity below the count stops at the count: 2 becomes 4, so no element is lost.
  array.SetAllocCnt(2);
  EXPECT_EQ(array.GetAllocCnt(), 4);
  array.SetAllocCnt(8);
  EXPECT_EQ(array.GetAllocCnt(), 8);
  EXPECT_EQ(array.GetCnt(), 4);
  EXPECT_EQ(array[3], 103);
  array.SetCnt(0);
  // With no element in use, a capacity of 0 gives the block up.
  array.SetAllocCnt(0);
  EXPECT_EQ(array.GetData(), nullptr);
}

void ExpectRangeError(const qvx_CUtilArrayOutOfRange &msg, const char *func, const char *cnt, const char *index) {
  EXPECT_EQ(msg.m_ident, "util/cont/util_array.idx_out_of_range");
  EXPECT_EQ(msg.m_text,
            "Array of element type \"[1]\". Function \"[2]\". Containing [3] elements. Index [4] is out of range.");
  // Placeholders [1] to [4] belong to infos 1 to 4, so five infos are needed; the assertion stops
  // before a missing one is read.
  ASSERT_EQ(msg.GetInfoCnt(), 5);
  EXPECT_EQ(msg.GetInfo(0), "");
  EXPECT_EQ(msg.GetInfo(1), "?");
  EXPECT_EQ(msg.GetInfo(2), func);
  EXPECT_EQ(msg.GetInfo(3), cnt);
  EXPECT_EQ(msg.GetInfo(4), index);
}

TEST(UtilArray, RangeErrorsNameFunctionCountAndIndex) {
  qvx_CUtilArray<int> array = Filled(3);
  struct Case {
    int index;
    bool set;
    const char *func;
    const char *indexText;
  };
  // The smallest int is written as a difference because 2147483648 does not fit an int.
  const Case cases[] = {{3, false, "operator[]", "3"}, {-1, false, "operator[]", "-1"},
                        {3, true, "SetAt", "3"},       {-2147483647 - 1, true, "SetAt", "-2147483648"}};
  for (const Case &c : cases) {
    try {
      if (c.set)
        array.SetAt(c.index, 7);
      else
        (void)array[c.index];
      ADD_FAILURE() << "no range error for index " << c.index;
    } catch (const qvx_CUtilArrayOutOfRange &msg) {
      ExpectRangeError(msg, c.func, "3", c.indexText);
    }
  }
  EXPECT_EQ(array.GetCnt(), 3);
  // The refused SetAt calls have written nothing: 100 + 101 + 102 = 303.
  EXPECT_EQ(array[0] + array[1] + array[2], 303);
  EXPECT_THROW((void)qvx_CUtilArray<int>()[0], qvx_CUtilMsg);
}

TEST(UtilArray, EveryElementOfTheBlockIsConstructedAndDestroyed) {
  ASSERT_EQ(Tracked::live, 0);
  {
    qvx_CUtilArray<Tracked> array;
    array.SetCnt(3);
    array.SetCnt(4);  // capacity 6
    // All six slots are constructed, not just the four in use, and the old block of three is gone;
    // otherwise this would be 9.
    EXPECT_EQ(Tracked::live, 6);
    array.SetCnt(1);
    EXPECT_EQ(Tracked::live, 6);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(UtilArray, FailuresWhileGrowingLeaveTheArrayAsItWas) {
  qvx_CUtilArray<Tracked> array;
  array.SetCnt(2);
  array.SetAt(1, [] {
    Tracked t;
    t.value = 9;
    return t;
  }());
  {
    // Growing from 2 to 3 needs a new block, whose allocation is the first in this scope and
    // fails.
    qvx_test::ScopedAllocFailure fail(1);
    EXPECT_THROW(array.SetCnt(3), std::bad_alloc);
  }
  Tracked::assignsBeforeThrow = 2;  // the copy into the new block fails on its second element
  EXPECT_THROW(array.SetCnt(3), std::runtime_error);
  Tracked::assignsBeforeThrow = 0;
  EXPECT_EQ(array.GetCnt(), 2);
  EXPECT_EQ(array.GetAllocCnt(), 2);
  EXPECT_EQ(array[1].value, 9);
  // The elements of the half-filled new block are destroyed again, leaving the original two.
  EXPECT_EQ(Tracked::live, 2);
}

// Large enough that any count above 1023 overflows the block size, in 32 and 64 bits alike.
struct Huge {
  char bytes[SIZE_MAX / 1024];
};

TEST(UtilArray, OverflowingSizesAreRefusedNotWrapped) {
  qvx_CUtilArray<Huge> array;
  EXPECT_THROW(array.SetCnt(4096), std::bad_alloc);
  EXPECT_EQ(array.GetCnt(), 0);
  EXPECT_EQ(array.GetAllocCnt(), 0);
}

TEST(UtilArray, CopiesAndInsertBack) {
  qvx_CUtilArray<qvx_CUtilStr> names;
  for (int i = 0; i < 100; ++i) names.InsertBack(i % 2 ? "odd" : "even");
  qvx_CUtilArray<qvx_CUtilStr> copy = names;
  EXPECT_EQ(copy.GetCnt(), 100);
  EXPECT_EQ(copy.GetAllocCnt(), 100);
  EXPECT_TRUE(copy[3].SharesTextWith(names[3]));
  // Self-assignment must not give up the elements before they are copied; the last check would
  // show it.
  copy = copy;
  names = qvx_CUtilArray<qvx_CUtilStr>();
  EXPECT_EQ(names.GetCnt(), 0);
  EXPECT_EQ(copy[98], "even");
}

}  // namespace
