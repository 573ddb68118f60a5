/*
 * Keeps properties in memory as CBOR values and moves them to and from one file. The constructor
 * loads the file; after that, reads and changes touch the map until save() writes all of it. A
 * missing or damaged file leaves the map empty.
 */
#include "platform/storage/ApplicationStore.h"

#include "platform/logging/Log.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/ObjectSerializer.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace platform {

namespace {
// Five bytes, version included, so a file with another version byte is rejected like a damaged
// one.
const QByteArray kMagic = QByteArrayLiteral("DVAS\x01");

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("ApplicationStore")); }
} // namespace

ApplicationStore::ApplicationStore(QString fileName) : _fileName(std::move(fileName)) { load(); }

QString ApplicationStore::path() const { return QDir(Storage::privateDir()).filePath(_fileName); }

void ApplicationStore::load() {
    QFile file(path());
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        log().error(QStringLiteral("ApplicationStore.load: cannot open %1: %2").arg(_fileName, file.errorString()));
        return;
    }
    const QByteArray raw = file.readAll();
    QCborParserError error;
    const QCborValue root = raw.startsWith(kMagic) ? QCborValue::fromCbor(raw.mid(kMagic.size()), &error) : QCborValue();
    if (!raw.startsWith(kMagic) || error.error != QCborError::NoError || !root.isMap()) {
        log().error(QStringLiteral("ApplicationStore.load: %1 is damaged; starting empty").arg(_fileName));
        return;
    }
    const QCborMap map = root.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it.key().isString()) _values.insert(it.key().toString(), it.value());
}

QVariant ApplicationStore::getProperty(const QString& key) const {
    const auto it = _values.constFind(key);
    if (it == _values.constEnd()) return {};
    // Values are decoded here and not in load(), so one that cannot be decoded does not affect the
    // others.
    return ObjectSerializer::fromCbor(*it);
}

void ApplicationStore::setProperty(const QString& key, const QVariant& value) {
    // Encoded at once, so later changes to the caller's value do not reach the store.
    _values.insert(key, ObjectSerializer::toCbor(value));
}

bool ApplicationStore::save() {
    QCborMap map;
    for (auto it = _values.begin(); it != _values.end(); ++it) map.insert(it.key(), it.value());
    QSaveFile file(path());
    bool ok = file.open(QIODevice::WriteOnly);
    // Permissions are narrowed while the temporary file is still empty. The chain stops at the
    // first failure, and a short write counts as one.
    ok = ok && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && file.write(kMagic) == kMagic.size();
    const QByteArray body = map.toCborValue().toCbor();
    ok = ok && file.write(body) == body.size();
    // Until this rename the previous file is untouched.
    ok = ok && file.commit();
    if (!ok) {
        log().error(QStringLiteral("ApplicationStore.save: cannot write %1: %2").arg(_fileName, file.errorString()));
        file.cancelWriting();
    }
    return ok;
}

bool ApplicationStore::clear() {
    _values.clear();
    return save();
}

} // namespace platform
