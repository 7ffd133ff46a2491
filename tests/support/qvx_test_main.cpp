// The main of every test program: installs the counting allocator before anything allocates,
// and checks after each test (its fixture destroyed) that the test gave back every byte it
// took through the host's allocation pointers and freed every counted object it made.

#include <gtest/gtest.h>

#include <cstdint>

#include "qvx_test_alloc.h"
#include "quorvex_util/util_ptr.h"

namespace {

// Wraps the default result printer, so that a leak fails the test before its result is printed.
class LeakCheckPrinter : public ::testing::TestEventListener {
 public:
  explicit LeakCheckPrinter(::testing::TestEventListener *printer) : m_printer(printer) {}
  ~LeakCheckPrinter() override { delete m_printer; }

  void OnTestProgramStart(const ::testing::UnitTest &unit) override { m_printer->OnTestProgramStart(unit); }
  void OnTestIterationStart(const ::testing::UnitTest &unit, int iteration) override {
    m_printer->OnTestIterationStart(unit, iteration);
  }
  void OnEnvironmentsSetUpStart(const ::testing::UnitTest &unit) override { m_printer->OnEnvironmentsSetUpStart(unit); }
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest &unit) override { m_printer->OnEnvironmentsSetUpEnd(unit); }
  void OnTestSuiteStart(const ::testing::TestSuite &suite) override { m_printer->OnTestSuiteStart(suite); }
  void OnTestStart(const ::testing::TestInfo &info) override {
    m_bytes = qvx_test::LiveBytes();
    m_blocks = qvx_test::LiveBlocks();
    m_objects = qvx_CUtilPtrBase::GetLiveCnt();
    m_printer->OnTestStart(info);
  }
  void OnTestPartResult(const ::testing::TestPartResult &result) override { m_printer->OnTestPartResult(result); }
  void OnTestEnd(const ::testing::TestInfo &info) override {
    qvx_test::FailAllocationAt(0);
    const std::int64_t bytes = qvx_test::LiveBytes() - m_bytes;
    const std::int64_t blocks = qvx_test::LiveBlocks() - m_blocks;
    const int objects = qvx_CUtilPtrBase::GetLiveCnt() - m_objects;
    if (bytes != 0 || blocks != 0 || objects != 0)
      ADD_FAILURE() << "the test kept " << bytes << " bytes in " << blocks << " blocks and " << objects
                    << " counted objects";
    m_printer->OnTestEnd(info);
  }
  void OnTestSuiteEnd(const ::testing::TestSuite &suite) override { m_printer->OnTestSuiteEnd(suite); }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest &unit) override {
    m_printer->OnEnvironmentsTearDownStart(unit);
  }
  void OnEnvironmentsTearDownEnd(const ::testing::UnitTest &unit) override { m_printer->OnEnvironmentsTearDownEnd(unit); }
  void OnTestIterationEnd(const ::testing::UnitTest &unit, int iteration) override {
    m_printer->OnTestIterationEnd(unit, iteration);
  }
  void OnTestProgramEnd(const ::testing::UnitTest &unit) override { m_printer->OnTestProgramEnd(unit); }

 private:
  ::testing::TestEventListener *m_printer;
  std::int64_t m_bytes = 0;
  std::int64_t m_blocks = 0;
  int m_objects = 0;
};

}  // namespace

int main(int argc, char **argv) {
  qvx_test::InstallCountingAllocator();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
  ::testing::TestEventListener *printer = listeners.Release(listeners.default_result_printer());
  if (printer) listeners.Append(new LeakCheckPrinter(printer));
  return RUN_ALL_TESTS();
}
