/*
 * Keeps the single settings record in memory and moves it to and from its store item. The first
 * GetCurrentPreferences fills the cache from the item, else from the application store, else with
 * defaults. SetCurrentPreferences only replaces the cached record, so a change survives a restart
 * only once SaveToPersistence has written it. The cache and the store object are plain statics
 * without a lock, so callers have to stay on one thread.
 */
#include "Preferences.h"

#include "AppShell.h"
#include "Constants.h"
#include "logging/LogHelper.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/storage/ObjectSerializer.h"
#include "util/PersistenceManagerFile.h"

#include <exception>
#include <memory>

namespace {

// loaded tells a real record from the default one that sits here before the first load and after a
// clear.
struct CachedPreferences {
    bool loaded = false;
    Preferences record;
    std::unique_ptr<PersistenceManagerFile> store;
};

CachedPreferences& cache() {
    static CachedPreferences c;
    return c;
}

PersistenceManagerFile& store() {
    CachedPreferences& c = cache();
    // Built on first use, and again after resetForRestart has dropped it.
    if (!c.store) c.store = std::make_unique<PersistenceManagerFile>(QStringLiteral("Preferences"));
    return *c.store;
}

// Compares the exact type, so a record that came back as an untyped map does not pass.
bool isPreferences(const QVariant& v) { return v.metaType() == QMetaType::fromType<Preferences>(); }

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Earlier versions kept the settings in the application store. Adopts that record once: it is
// written to the "Preferences" item and only then blanked in the application store, so a failed
// write leaves it there for the next start instead of losing it.
bool migrateFromApplicationStore(const QString& tag, Preferences& record) {
    AppShell* shell = AppShell::current();
    // Without a shell there is no application store to ask; the caller then falls back to
    // defaults.
    if (!shell) return false;
    platform::ApplicationStore& app = shell->persistenceManager();
    const QVariant old = app.getProperty(Constants::PKEY_PREFERENCES);
    if (!isPreferences(old)) {
        platform::ObjectSerializer::dispose(old);  // a value of another shape may hold records
        return false;
    }
    record = old.value<Preferences>();
    LogHelper::info("Preferences.GetCurrentPreferences: Moving Preferences from the application store: TAG={0}", tag);
    store().setProperty(Constants::PKEY_PREFERENCES, QVariant::fromValue(record));
    if (!store().save(tag)) {
        LogHelper::error("Preferences.GetCurrentPreferences: Preferences could not be written; kept in the application store: TAG={0}", tag);
        // Still true although the write failed: the adopted record is good for this run, and the
        // old copy serves the next start.
        return true;
    }
    // An empty map fails isPreferences, so the next start does not adopt the old record again.
    app.setProperty(Constants::PKEY_PREFERENCES, QVariantMap());
    if (!app.save()) LogHelper::error("Preferences.GetCurrentPreferences: The application store could not be saved: TAG={0}", tag);
    return true;
}

void alertSaveFailed() {
    if (AppShell* shell = AppShell::current())
        shell->Alert(QStringLiteral("Unable to save settings. Please check your device's available storage space."), 5000,
                     QStringLiteral("Error"));
}

} // namespace

// These initialisers win over the defaults in the header: MicrophoneGain starts at 35 on Android,
// not at 50.
Preferences::Preferences()
    : MicrophoneGain(platform::PlatformProfile::isAndroid() ? 35 : 50),
      SoftphoneFailoverDevice(Constants::PRIMARY_DEVICE_ID),
      UseCallkit(platform::PlatformProfile::isIOS()) {}

Preferences& Preferences::GetCurrentPreferences(const QString& tag) {
    CachedPreferences& c = cache();
    if (c.loaded) return c.record;

    // Filled apart from the cache, so a read that throws halfway leaves no partial record there.
    Preferences record;
    bool found = false;
    try {
        const QVariant stored = store().getProperty(Constants::PKEY_PREFERENCES);
        if (isPreferences(stored)) {
            record = stored.value<Preferences>();
            found = true;
        } else {
            platform::ObjectSerializer::dispose(stored);
        }
    } catch (const std::exception& e) {
        LogHelper::error("Preferences.GetCurrentPreferences: Error reading Preferences: TAG={0} {1}", tag, describe(e));
    } catch (...) {
        LogHelper::error("Preferences.GetCurrentPreferences: Error reading Preferences: TAG={0}", tag);
    }
    if (!found) {
        try {
            found = migrateFromApplicationStore(tag, record);
        } catch (const std::exception& e) {
            LogHelper::error("Preferences.GetCurrentPreferences: Error reading the application store: TAG={0} {1}", tag, describe(e));
        } catch (...) {
            LogHelper::error("Preferences.GetCurrentPreferences: Error reading the application store: TAG={0}", tag);
        }
    }
    c.record = found ? record : Preferences();
    // Whatever was stored for these two fields is overridden on each load.
    c.record.EnableDebugLogging = true;
    c.record.LogSizeMaxBytes = DEFAULT_LOG_SIZE_MAX_BYTES;
    // Set even when both reads failed, so a broken store is not read again on each call.
    c.loaded = true;
    return c.record;
}

void Preferences::SetCurrentPreferences(const QString& tag, const Preferences& prefs) {
    LogHelper::debug("Preferences.SetCurrentPreferences: TAG={0}", tag);
    CachedPreferences& c = cache();
    // The copy goes through the stored form, as everything that is kept does; should the tag be
    // missing it would come back untyped, so the plain copy stands in (a gadget copy is deep).
    const QVariant copy = platform::ObjectSerializer::copy(QVariant::fromValue(prefs));
    if (isPreferences(copy)) {
        c.record = copy.value<Preferences>();
    } else {
        LogHelper::error("Preferences.SetCurrentPreferences: AppSettings is not registered: TAG={0}", tag);
        c.record = prefs;
    }
    // LogSizeMaxBytes is left as prefs has it; only a load forces that one.
    c.record.EnableDebugLogging = true;
    c.loaded = true;
}

void Preferences::SaveToPersistence(const QString& tag) {
    LogHelper::info("Preferences.SaveToPersistence: Saving Preferences to persistence: TAG={0}", tag);
    CachedPreferences& c = cache();
    // Before a load the cache holds mere defaults, and writing them would overwrite the user's
    // stored settings.
    if (!c.loaded) {
        LogHelper::info("Preferences.SaveToPersistence: Preferences not loaded skipping save to persistence: TAG={0}", tag);
        return;
    }
    // Null means success. The test below is isNull and not isEmpty because an exception with an
    // empty message gives an empty but non-null string, which still counts as a failure.
    QString failure;
    try {
        store().setProperty(Constants::PKEY_PREFERENCES, QVariant::fromValue(c.record));
        if (!store().save(tag)) failure = QStringLiteral("the Preferences item could not be written");
    } catch (const std::exception& e) {
        failure = describe(e);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure.isNull()) return;
    LogHelper::error("Preferences.SaveToPersistence: Error saving Preferences: TAG={0} {1}", tag, failure);
    alertSaveFailed();
}

void Preferences::ClearSettings() {
    try {
        store().clear();
    } catch (const std::exception& e) {
        LogHelper::error("Preferences.ClearSettings: {0}", describe(e));
    } catch (...) {
        LogHelper::error("Preferences.ClearSettings: unknown error");
    }
    // The cache is dropped even if clearing the item threw; the next GetCurrentPreferences loads
    // afresh.
    CachedPreferences& c = cache();
    c.loaded = false;
    c.record = Preferences();
}

bool Preferences::PreferencesLoaded() { return cache().loaded; }

void Preferences::resetForRestart() {
    CachedPreferences& c = cache();
    c.loaded = false;
    c.record = Preferences();
    c.store.reset();
}
