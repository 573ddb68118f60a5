#include "platform/runtime/ApplicationDescriptor.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The leak checker's list of what the system libraries keep for the life of the process, also
// when a test runs without the environment that names it (ctest hands a test only the first
// variable of the list the test binaries are registered with).
extern "C" const char* __lsan_default_options() {
    return "suppressions=" DORVIA_SOURCE_DIR_FALLBACK "/tests/support/lsan.supp:print_suppressions=0";
}

int main(int argc, char** argv) {
    // Offscreen, but for a test run on the real X server that the test which started it runs.
    if (qEnvironmentVariableIsEmpty("DORVIA_TEST_REAL_DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    else qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvia-mobile-tests"));
    // The version the client's entry gives the application, so that what reports it reads the same.
    platform::ApplicationDescriptor::apply();
    ::testing::UnitTest::GetInstance()->listeners().Append(new support::PerTestEnvironment);
    return RUN_ALL_TESTS();
}
