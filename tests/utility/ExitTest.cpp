#include "audioManager/AudioManager.h"
#include "utility/Utility.h"

#include "platform/ane/host/HostExtensions.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Run in a child process: the wrappers' shared contexts are left alive for the process's own
// static teardown, as they are in the running client.
TEST(WrapperExitChild, DISABLED_ContextsLeftOpenAtExit) {
    platform::ane::registerHostExtensions();
    Utility utility;
    utility.startScreenListener();
    AudioManager audio;
    EXPECT_EQ(audio.getPhoneState(), QStringLiteral("CALL_STATE_IDLE"));
}

TEST(WrapperExit, TheProcessEndsCleanlyWithContextsStillOpen) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WrapperExitChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000)) << "child still running";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
