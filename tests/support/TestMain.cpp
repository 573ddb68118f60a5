#include "platform/runtime/ApplicationDescriptor.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The sanitizers' settings live in the binary rather than in ctest's environment, so that a test
// binary run by hand, or a child it starts of itself, checks exactly what ctest's run checks. The
// leak checker's list names what the system libraries keep for the life of the process.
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
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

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
