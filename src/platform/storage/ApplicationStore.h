#pragma once

#include <QCborValue>
#include <QMap>
#include <QString>
#include <QVariant>

namespace platform {

// The application's own key/value store: one file in the private storage, held in memory and
// written whole, atomically (temporary file, then rename), by save(). Values go through the
// object serialiser, so records come back as the registered types they were stored as; each
// getProperty decodes a new, independent copy.
//
// File (ApplicationStore.dat): "DVAS" | version 0x01 | CBOR map { key (text) : serialised value }.
// A file that cannot be read is logged and left on disk until the next save replaces it.
class ApplicationStore {
public:
    // fileName inside the private storage.
    explicit ApplicationStore(QString fileName = QStringLiteral("ApplicationStore.dat"));

    // The value, or an invalid QVariant when the key is absent or its value cannot be decoded.
    QVariant getProperty(const QString& key) const;
    // Whether the key is held, whatever its value (null included).
    bool hasProperty(const QString& key) const { return _values.contains(key); }
    // Changes memory only; save() writes.
    void setProperty(const QString& key, const QVariant& value);
    // Writes the whole store; false when it could not be written (the old file stays whole).
    bool save();
    // Empties the store and writes the empty store at once.
    bool clear();

    QString path() const;

private:
    void load();

    QString _fileName;
    QMap<QString, QCborValue> _values;
};

} // namespace platform
