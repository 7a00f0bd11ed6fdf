// The main of the test programs: GoogleTest's own, plus one line for every
// test that skipped itself. CTest counts a test as skipped only when it
// finds that line, so a test that GoogleTest skipped because its suite's
// set-up failed counts as failed (its program exits 1), not as skipped.
#include <cstdio>

#include <gtest/gtest.h>

namespace {

class SkipMarker : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        if (!info.result()->Skipped()) return;
        const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (suite != nullptr && suite->ad_hoc_test_result().Failed()) return;
        std::printf("nesu-test: skipped by the test itself\n");
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SkipMarker);
    return RUN_ALL_TESTS();
}
