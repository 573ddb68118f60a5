#pragma once

#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/NativeSide.h"
#include "platform/logging/Log.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <utility>

namespace support {

// A native side that records every call, answers from a script and sends the status
// notifications a test asks for. Its record outlives it, so a test can read it after dispose.
class FakeNativeSide : public platform::ane::NativeSide {
public:
    struct Call {
        QString name;
        QVariantList args;
        bool operator==(const Call&) const = default;
    };
    struct Record {
        QList<Call> calls;
        QHash<QString, QVariant> replies;
        int made = 0;
        int destroyed = 0;
        QStringList contextTypes;
        FakeNativeSide* live = nullptr;
    };

    explicit FakeNativeSide(std::shared_ptr<Record> record) : _record(std::move(record)) { _record->live = this; }
    ~FakeNativeSide() override {
        ++_record->destroyed;
        if (_record->live == this) _record->live = nullptr;
    }

    QVariant call(const QString& functionName, const QVariantList& args) override {
        _record->calls.append({functionName, args});
        return _record->replies.value(functionName);
    }

    void status(const QString& code, const QString& level) { dispatchStatusEventAsync(code, level); }

    // Registers a factory of fakes for the id; every context made gets a fake sharing the record.
    static std::shared_ptr<Record> install(const QString& extensionId) {
        auto record = std::make_shared<Record>();
        platform::ane::ExtensionRegistry::registerNativeSide(extensionId, [record](const QString& type) {
            ++record->made;
            record->contextTypes << type;
            return std::make_unique<FakeNativeSide>(record);
        });
        return record;
    }

private:
    std::shared_ptr<Record> _record;
};

// Keeps every log entry written while it lives.
class RecordingTarget : public platform::logging::Target {
public:
    struct Entry {
        QString category;
        platform::logging::Level level;
        QString message;
    };
    RecordingTarget() { platform::logging::Log::addTarget(this); }
    ~RecordingTarget() override { platform::logging::Log::removeTarget(this); }
    RecordingTarget(const RecordingTarget&) = delete;
    RecordingTarget& operator=(const RecordingTarget&) = delete;

    QStringList messages(const QString& category) const {
        QStringList out;
        for (const Entry& e : entries)
            if (e.category == category) out << e.message;
        return out;
    }

    QList<Entry> entries;

protected:
    void write(const QString& category, platform::logging::Level level, const QString& message) override {
        entries.append({category, level, message});
    }
};

} // namespace support
