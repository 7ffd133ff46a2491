/*
 * Checks the intrusive reference count through smart pointers, the static helpers and the pointer
 * array. Counted reports its destruction through an outside counter, which stays readable after
 * the object is gone. The allocation tests compare live blocks or bytes before and after, or force
 * allocations to fail for the length of a scope.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "qvx_test_alloc.h"
#include "quorvex_util/util_array_out_of_range.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_ptr_array.h"

namespace {

class Counted : public qvx_CUtilPtrBase {
 public:
  explicit Counted(int *destroyed = nullptr) : m_destroyed(destroyed) {}
  ~Counted() override {
    if (m_destroyed) ++*m_destroyed;
  }

 private:
  int *m_destroyed;
};

class ThrowsInConstructor : public qvx_CUtilPtrBase {
 public:
  ThrowsInConstructor() { throw std::runtime_error("constructor failed"); }
};

TEST(UtilPtr, CountsReferencesAndFreesAtZero) {
  int destroyed = 0;
  Counted *obj = new Counted(&destroyed);
  // A new object starts at 0, and the first pointer to take it makes the count 1.
  EXPECT_EQ(obj->GetRefCnt(), 0);
  {
    qvx_CUtilPtr<Counted> first(obj);
    EXPECT_EQ(obj->GetRefCnt(), 1);
    qvx_CUtilPtr<Counted> second = first;
    qvx_CUtilPtr<qvx_CUtilPtrBase> asBase = second;
    EXPECT_EQ(obj->GetRefCnt(), 3);
    second = nullptr;
    asBase = nullptr;
    EXPECT_EQ(obj->GetRefCnt(), 1);
    // The cast to an rvalue reference selects the move, which hands the reference over: first
    // becomes null and the count stays 1.
    qvx_CUtilPtr<Counted> moved = static_cast<qvx_CUtilPtr<Counted> &&>(first);
    EXPECT_TRUE(first.IsNull());
    EXPECT_EQ(obj->GetRefCnt(), 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(UtilPtr, StaticHelpersAcceptNullAndTheSameObject) {
  qvx_CUtilPtrBase::RefAddOf(nullptr);
  qvx_CUtilPtrBase::RefReleaseOf(nullptr);
  qvx_CUtilPtr<Counted> held(new Counted);
  // Adding before dropping keeps an object that is both at one reference alive.
  qvx_CUtilPtrBase::RefAddReleaseOf(held.Get(), held.Get());
  EXPECT_EQ(held->GetRefCnt(), 1);
  // Assigning the object already held must not release it first, since that would drop the only
  // reference and destroy it.
  held = held.Get();
  EXPECT_EQ(held->GetRefCnt(), 1);
}

TEST(UtilPtr, CopyingAnObjectDoesNotCopyItsReferences) {
  qvx_CUtilPtr<Counted> held(new Counted);
  Counted copy(*held);
  EXPECT_EQ(copy.GetRefCnt(), 0);
  qvx_CUtilPtr<Counted> other(new Counted);
  *other = *held;
  EXPECT_EQ(other->GetRefCnt(), 1);
}

TEST(UtilPtr, ObjectsGoThroughTheHostAllocator) {
  const std::int64_t blocks = qvx_test::LiveBlocks();
  qvx_CUtilPtr<Counted> held(new Counted);
  EXPECT_EQ(qvx_test::LiveBlocks(), blocks + 1);
  held = nullptr;
  EXPECT_EQ(qvx_test::LiveBlocks(), blocks);
}

TEST(UtilPtr, NothrowNewAnswersNullWhenAllocationFails) {
  qvx_test::ScopedAllocFailure fail(1, true);
  EXPECT_EQ(new (std::nothrow) Counted, nullptr);
  // The plain form reports the same failure by throwing, so callers of the two forms need
  // different checks.
  EXPECT_THROW(new Counted, std::bad_alloc);
}

TEST(UtilPtr, ThrowingConstructorGivesItsMemoryBack) {
  const std::int64_t bytes = qvx_test::LiveBytes();
  EXPECT_THROW(new ThrowsInConstructor, std::runtime_error);
  // Nothrow covers the allocation only; the constructor's exception still comes through. When a
  // constructor throws, the language frees the memory through the operator delete that matches the
  // form of new used, so both forms are tried.
  EXPECT_THROW(new (std::nothrow) ThrowsInConstructor, std::runtime_error);
  EXPECT_EQ(qvx_test::LiveBytes(), bytes);
}

TEST(UtilPtrArray, HoldsOneReferencePerEntryAndDropsThemAll) {
  int destroyed = 0;
  qvx_CUtilPtr<Counted> a(new Counted(&destroyed)), b(new Counted(&destroyed));
  {
    qvx_CUtilPtrArray<Counted> array;
    // Odd i inserts a, ten times in 20 rounds; with the pointer outside the array that makes the
    // count of 11 below.
    for (int i = 0; i < 20; ++i) array.InsertBack(i % 2 ? a : b);
    // A null is stored as an entry: it counts towards the 21 but refers to nothing.
    array.InsertBack(static_cast<Counted *>(nullptr));
    EXPECT_EQ(array.GetCnt(), 21);
    EXPECT_EQ(array.FetchAt(1), a.Get());
    EXPECT_EQ(array.FetchAt(20), nullptr);
    EXPECT_EQ(a->GetRefCnt(), 11);
  }
  EXPECT_EQ(a->GetRefCnt(), 1);
  EXPECT_EQ(b->GetRefCnt(), 1);
  EXPECT_EQ(destroyed, 0);
}

TEST(UtilPtrArray, FetchOutOfRangeThrowsTheArrayRangeError) {
  qvx_CUtilPtrArray<Counted> array;
  array.InsertBack(qvx_CUtilPtr<Counted>(new Counted));
  try {
    array.FetchAt(1);
    FAIL() << "no range error";
  } catch (const qvx_CUtilArrayOutOfRange &msg) {
    EXPECT_EQ(msg.m_ident, "util/cont/util_array.idx_out_of_range");
    EXPECT_EQ(msg.GetInfo(2), "FetchAt");
  }
  EXPECT_THROW(array.FetchAt(-1), qvx_CUtilMsg);
}

TEST(UtilPtrArray, FailedGrowthTakesNoReference) {
  qvx_CUtilPtr<Counted> obj(new Counted);
  qvx_CUtilPtrArray<Counted> array;
  {
    // The array is still empty, so its first insertion has to allocate and meets the failure. A
    // reference taken before the growth would be left behind and show as a count of 2.
    qvx_test::ScopedAllocFailure fail(1);
    EXPECT_THROW(array.InsertBack(obj), std::bad_alloc);
  }
  EXPECT_EQ(array.GetCnt(), 0);
  EXPECT_EQ(obj->GetRefCnt(), 1);
}

}  // namespace
