#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

// A small key/value map kept whole in one encrypted item ("Preferences", "SavedUser").
// Each value is serialised on its own into bytes and the map of bytes is serialised again as the
// item, so a value is decoded only when its key is read and one undecodable value spoils no other.
// Writing any key rewrites the whole item. Errors are logged, never thrown.
//
// An item that exists but cannot be read or decoded is not replaced when it is loaded: the map
// starts empty in memory and the stored item stays as it was until the next write replaces it.
class PersistenceManagerFile {
public:
    explicit PersistenceManagerFile(QString itemName);

    // Loads the item into memory once; later calls return true at once.
    bool load();
    // Ignores an empty key; encodes the value, puts it under the key and writes the whole item.
    // True when the item was written.
    bool setProperty(const QString& key, const QVariant& value);
    // A new, independent copy decoded from the stored bytes, or nothing (an invalid QVariant)
    // when the key is absent or its value cannot be decoded.
    QVariant getProperty(const QString& key);
    // Replaces the map with an empty one and writes it.
    void clear();
    // Writes the whole map again; false when the item could not be written. The tag is only logged.
    bool save(const QString& tag);

    bool initialized() const { return _initialized; }
    const QString& itemName() const { return _itemName; }

private:
    bool write(const QString& operation, const QString& key = {});

    bool _initialized = false;
    QString _itemName;
    std::optional<QMap<QString, QByteArray>> _map;
};
