#include "support/TestEnvironment.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The leak checker's list of what the system libraries keep for the life of the process, also
// when a test runs without the environment that names it (ctest hands a test only the first
// variable of the list the test binaries are registered with).
//
// intercept_tls_get_addr=0: this compiler's sanitizer runtime takes a dynamic TLS block that
// happens to start 16 bytes into a page for one with the header of a C library older than ours,
// and reads the block's address and size from the two words before it. The JPEG library, loaded
// with Qt's image plugin, has such a block on the main thread once a picture has been decoded,
// and where the heap puts it differs from test to test: when it lands there, the checker's scan
// of the made-up range faults at exit ("Tracer caught signal 11") and no leak is ever reported.
// Without the interceptor the checker scans each thread's stack and static TLS, not the TLS of
// libraries loaded later; nothing of ours is held there.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" DORVIA_SOURCE_DIR_FALLBACK "/tests/support/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0";
}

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
