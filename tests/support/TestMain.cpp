#include "support/TestEnvironment.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Offscreen, but for a test run on the real X server that the test which started it runs.
    if (qEnvironmentVariableIsEmpty("DORVIA_TEST_REAL_DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    else qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvia-mobile-tests"));
    ::testing::UnitTest::GetInstance()->listeners().Append(new support::PerTestEnvironment);
    return RUN_ALL_TESTS();
}
