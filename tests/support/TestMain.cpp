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

// The sanitizer runtime of this toolchain guesses where a dynamically loaded library's
// thread-local block lies from the 16 bytes in front of it whenever the block starts 16 bytes
// into a page; a block from its own heap (libjpeg's, loaded with Qt's JPEG plugin for the first
// photo) can start there, and the bytes in front are then its own allocation header, read as a
// range of terabytes that the leak checker's scan at exit dies on ("Tracer caught signal 11"),
// as often as the heap happens to place the block so. Not following the loader's lookups of
// those blocks keeps the guess out: the leak checker still reads every thread's stack,
// registers and static thread-local storage, and gives up only the thread-locals of the
// libraries loaded later (libjpeg's eight bytes here).
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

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
