// The test binary's entry point: GoogleTest's own, except that a run whose
// filter selects no test fails. GoogleTest itself reports such a run as
// passed (exit 0), so a misspelt --gtest_filter, or a ctest entry left over
// from a suite renamed since, would look green while testing nothing.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Listing the tests runs none, and is no failure.
  if (GTEST_FLAG_GET(list_tests)) return result;
  if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::fprintf(stderr, "no test matches the filter '%s'\n", GTEST_FLAG_GET(filter).c_str());
    return 1;
  }
  return result;
}
