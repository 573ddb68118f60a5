/*
 * Keeps a map of separately encoded values in memory and mirrors it to one encrypted item. Reads
 * and changes go through load first, which fills the map on first use; clear instead sets up an
 * empty map itself. Values are encoded twice on the way out, one by one in setProperty and then as
 * a whole map in write, and decoded in the reverse order by load and getProperty. Since write uses
 * the map without testing it, the map must exist before write is called.
 */
#include "util/PersistenceManagerFile.h"

#include "StoredTypes.h"
#include "logging/LogHelper.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/storage/TypeRegistry.h"

#include <exception>

using platform::EncryptedLocalStore;
using platform::ObjectSerializer;

PersistenceManagerFile::PersistenceManagerFile(QString itemName) : _itemName(std::move(itemName)) {}

bool PersistenceManagerFile::load() {
    if (_initialized) return true;
    // Set before the read, so a failed load is not tried again: the object then goes on with
    // whatever the map holds.
    _initialized = true;
    _map.emplace();
    try {
        // The item's values are byte arrays under their tag; make sure it can be read back.
        platform::TypeRegistry::registerType<QByteArray>(StoredTypes::BYTE_ARRAY);
        // Starting from Unsupported means a call that sets no status is handled as a store that
        // cannot be used, not as an item that was found.
        EncryptedLocalStore::ReadStatus status = EncryptedLocalStore::ReadStatus::Unsupported;
        const QByteArray bytes = EncryptedLocalStore::getItem(_itemName, &status);
        switch (status) {
            case EncryptedLocalStore::ReadStatus::Found: {
                const QVariant decoded = ObjectSerializer::readObject(bytes);
                // Only the exact map type that write produces is accepted. Anything else is handed
                // to dispose, as it is not kept, and the map stays empty.
                if (decoded.metaType() != QMetaType::fromType<QVariantMap>()) {
                    ObjectSerializer::dispose(decoded);
                    LogHelper::error("PersistenceManagerFile.load: {0} cannot be decoded; starting empty, the stored item is kept until the next write",
                                     _itemName);
                    break;
                }
                const QVariantMap map = decoded.toMap();
                for (auto it = map.begin(); it != map.end(); ++it) {
                    // The inner values stay encoded here; getProperty decodes them. An entry that
                    // is not a byte array is dropped alone and the loop goes on with the rest.
                    if (it.value().metaType() == QMetaType::fromType<QByteArray>())
                        _map->insert(it.key(), it.value().toByteArray());
                    else {
                        ObjectSerializer::dispose(it.value());
                        LogHelper::error("PersistenceManagerFile.load: {0}: the value of {1} is damaged and skipped", _itemName, it.key());
                    }
                }
                break;
            }
            case EncryptedLocalStore::ReadStatus::Absent:
                LogHelper::debug("PersistenceManagerFile.load: {0} does not exist; writing an empty map", _itemName);
                // This cannot loop back into load, because write works on the map directly. A
                // failed write is only logged and the empty map stays usable.
                write(QStringLiteral("load"));
                break;
            case EncryptedLocalStore::ReadStatus::Unreadable:
                LogHelper::error("PersistenceManagerFile.load: {0} cannot be read; starting empty, the stored item is kept until the next write",
                                 _itemName);
                break;
            case EncryptedLocalStore::ReadStatus::Unsupported:
                LogHelper::error("PersistenceManagerFile.load: the encrypted store is not supported; {0} starts empty", _itemName);
                break;
        }
    } catch (const std::exception& e) {
        LogHelper::error("PersistenceManagerFile.load: {0}: {1}", _itemName, e.what());
    } catch (...) {
        LogHelper::error("PersistenceManagerFile.load: {0}: unknown error", _itemName);
    }
    return true;
}

bool PersistenceManagerFile::setProperty(const QString& key, const QVariant& value) {
    load();
    if (!_map || key.isEmpty()) return false;
    try {
        // The value is encoded before the insert runs, so an encoder that throws leaves the old
        // entry as it was. If the write after it fails, the new value still stays in memory:
        // getProperty returns it and the next successful write stores it.
        _map->insert(key, ObjectSerializer::writeObject(value));
        return write(QStringLiteral("setProperty"), key);
    } catch (const std::exception& e) {
        LogHelper::error("PersistenceManagerFile.setProperty: {0}/{1}: {2}", _itemName, key, e.what());
    } catch (...) {
        LogHelper::error("PersistenceManagerFile.setProperty: {0}/{1}: unknown error", _itemName, key);
    }
    return false;
}

QVariant PersistenceManagerFile::getProperty(const QString& key) {
    load();
    if (!_map) return {};
    const auto it = _map->constFind(key);
    if (it == _map->constEnd()) return {};
    try {
        const QVariant value = ObjectSerializer::readObject(*it);
        // Logged because the caller gets the same invalid QVariant as for an absent key and cannot
        // tell the two apart.
        if (!value.isValid()) LogHelper::error("PersistenceManagerFile.getProperty: {0}/{1} cannot be decoded", _itemName, key);
        return value;
    } catch (const std::exception& e) {
        LogHelper::error("PersistenceManagerFile.getProperty: {0}/{1}: {2}", _itemName, key, e.what());
    } catch (...) {
        LogHelper::error("PersistenceManagerFile.getProperty: {0}/{1}: unknown error", _itemName, key);
    }
    return {};
}

void PersistenceManagerFile::clear() {
    // Marks the map as loaded without reading the item, so a later load cannot bring the old
    // entries back.
    _initialized = true;
    _map.emplace();
    write(QStringLiteral("clear"));
}

bool PersistenceManagerFile::save(const QString& tag) {
    LogHelper::debug("PersistenceManagerFile.save: {0}: TAG={1}", _itemName, tag);
    load();
    return write(QStringLiteral("save"));
}

bool PersistenceManagerFile::write(const QString& operation, const QString& key) {
    const QString what = key.isEmpty() ? _itemName : _itemName + QLatin1Char('/') + key;
    try {
        QVariantMap map;
        // Copied into a QVariantMap because load refuses any other type; each value becomes a
        // QVariant holding a QByteArray, which load checks for as well.
        for (auto it = _map->begin(); it != _map->end(); ++it) map.insert(it.key(), it.value());
        if (EncryptedLocalStore::setItem(_itemName, ObjectSerializer::writeObject(map))) return true;
        LogHelper::error("PersistenceManagerFile.{0}: {1} could not be written", operation, what);
    } catch (const std::exception& e) {
        LogHelper::error("PersistenceManagerFile.{0}: {1}: {2}", operation, what, e.what());
    } catch (...) {
        LogHelper::error("PersistenceManagerFile.{0}: {1}: unknown error", operation, what);
    }
    return false;
}
