#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests need a QApplication; without a display they render offscreen.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    // gtest_discover_tests hands a test only the first of its ENVIRONMENT
    // entries, so the others are set here from what the build knows.
    setenv("ROOTLINE_SOURCE_DIR", ROOTLINE_SOURCE_DIR, 0);
    setenv("ROOTLINE_BINARY_DIR", ROOTLINE_BINARY_DIR, 0);
    setenv("ROOTLINE_TEST_DATA", ROOTLINE_TEST_DATA, 0);
    setenv("ROOTLINE_ARTIFACTS", ROOTLINE_ARTIFACTS, 0);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
