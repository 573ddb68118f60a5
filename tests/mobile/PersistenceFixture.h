#pragma once

#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "support/RecordingShell.h"

#include <QSaveFile>
#include <gtest/gtest.h>
#include <memory>

// A started client's persistence: tags registered as Main registers them, the encrypted store on
// its key file, a recording shell with its application store. restart() drops everything held in
// memory so that what follows reads only what is on disk, as the next process would.
class PersistenceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::EncryptedLocalStore::setKeychain(nullptr);
        platform::EncryptedLocalStore::setCommitHook({});
        forgetMemory();
        shell = std::make_unique<support::RecordingShell>();
    }
    void TearDown() override {
        platform::EncryptedLocalStore::setCommitHook({});
        forgetMemory();
        shell.reset();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
    }

    void restart() {
        forgetMemory();
        shell->reloadStore();
    }

    // Every write of the encrypted store fails from now on, as on a full disk.
    static void failWrites() {
        platform::EncryptedLocalStore::setCommitHook([](QSaveFile&) { return false; });
    }

    std::unique_ptr<support::RecordingShell> shell;

private:
    static void forgetMemory() {
        Preferences::resetForRestart();
        UserCredentials::forget();
        platform::EncryptedLocalStore::dropCaches();
        StoredTypes::registerAll();
    }
};
