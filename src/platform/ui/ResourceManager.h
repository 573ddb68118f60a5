#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace platform {

// Texts by bundle and key, looked up along a locale chain that always ends at en_GB.
// Bundles are key=value files at ":/assets/locale/<locale>/<bundle>.properties".
class ResourceManager {
public:
    static ResourceManager& Instance();

    static const QStringList& supportedLocales();  // en_GB, en_US, es_MX, fr_CA
    const QStringList& localeChain() const { return _chain; }
    // Sets the chain; unknown locales are dropped and en_GB is appended when missing.
    void setLocaleChain(const QStringList& chain);
    // The chain for a device language such as "fr-CA", "fr" or "en_US".
    static QStringList chainForLanguage(const QString& language);

    // The text of key in bundle with {0}, {1}, ... replaced by params; a missing key is logged
    // once and yields the key itself.
    QString getString(const QString& bundle, const QString& key, const QStringList& params = {});
    bool hasString(const QString& bundle, const QString& key);

    // Where the bundles are read from; tests may point it at a folder of their own.
    void setRoot(const QString& root);

private:
    ResourceManager();
    const QHash<QString, QString>& bundle(const QString& locale, const QString& name);
    static QHash<QString, QString> parse(const QByteArray& text);

    QString _root;
    QStringList _chain;
    QHash<QString, QHash<QString, QString>> _bundles;  // "<locale>/<bundle>"
    QSet<QString> _reportedMissing;
};

} // namespace platform
