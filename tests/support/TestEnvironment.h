#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace support {

// Every test starts with an empty private storage, an empty install folder and the virtual clock.
class PerTestEnvironment : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override;
    void OnTestEnd(const ::testing::TestInfo&) override;

    static QString privateDir();

private:
    std::unique_ptr<QTemporaryDir> _storage;
    std::unique_ptr<QTemporaryDir> _install;
};

// The folder of the repository's sources, for tests that read shipped files.
QString sourceDir();
// The version the project's build declares (its top-level project(... VERSION ...)).
QString projectVersion();

// The private storage as an earlier run left it once it had a session (what every session keeps
// in the application store), for a start that is to find a user who signed in.
void rememberSignedIn();

} // namespace support
