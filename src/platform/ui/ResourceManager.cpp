/*
 * Finds a text by trying each locale of the chain in order and taking the first bundle that has
 * the key. Bundles are read and parsed on first use and then kept in _bundles until setRoot()
 * empties it. Changing the chain leaves that cache alone, since its entries are stored by locale
 * and name.
 */
#include "platform/ui/ResourceManager.h"

#include "platform/logging/Log.h"

#include <QFile>

namespace platform {

ResourceManager& ResourceManager::Instance() {
    static ResourceManager instance;
    return instance;
}

ResourceManager::ResourceManager() : _root(QStringLiteral(":/assets/locale")) {
    _chain = {QStringLiteral("en_GB")};
}

const QStringList& ResourceManager::supportedLocales() {
    static const QStringList locales{QStringLiteral("en_GB"), QStringLiteral("en_US"),
                                     QStringLiteral("es_MX"), QStringLiteral("fr_CA")};
    return locales;
}

void ResourceManager::setLocaleChain(const QStringList& chain) {
    QStringList next;
    for (const QString& l : chain)
        if (supportedLocales().contains(l) && !next.contains(l)) next.append(l);
    // With en_GB in every chain, a key missing from a regional bundle can still be found there.
    if (!next.contains(QStringLiteral("en_GB"))) next.append(QStringLiteral("en_GB"));
    _chain = next;
}

// An exact match comes first, then other regions of the same language, then en_GB. So "en-US"
// gives en_US, en_GB, and "fr_FR" gives fr_CA, en_GB. English skips the middle step: "en_AU" gives
// en_GB alone, not en_US.
QStringList ResourceManager::chainForLanguage(const QString& language) {
    QString lang = language;
    lang.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString prefix = lang.section(QLatin1Char('_'), 0, 0).toLower();
    QStringList chain;
    for (const QString& l : supportedLocales())
        if (l.compare(lang, Qt::CaseInsensitive) == 0) chain.append(l);
    // A bare language picks its one regional bundle (fr -> fr_CA, es -> es_MX).
    for (const QString& l : supportedLocales())
        if (l.startsWith(prefix + QLatin1Char('_')) && !chain.contains(l) && prefix != QStringLiteral("en"))
            chain.append(l);
    if (!chain.contains(QStringLiteral("en_GB"))) chain.append(QStringLiteral("en_GB"));
    return chain;
}

void ResourceManager::setRoot(const QString& root) {
    _root = root;
    // Both caches describe the old root: its texts must not be served from the new one, and a key
    // missing there may be reported afresh.
    _bundles.clear();
    _reportedMissing.clear();
}

QHash<QString, QString> ResourceManager::parse(const QByteArray& text) {
    QHash<QString, QString> map;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('!'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Drops lines with no equals sign or no key. The first sign splits the line, so "a=b=c"
        // gives key "a" and value "b=c".
        if (eq <= 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // When a key occurs twice, the later line wins.
        map.insert(line.left(eq).trimmed(), value);
    }
    return map;
}

const QHash<QString, QString>& ResourceManager::bundle(const QString& locale, const QString& name) {
    const QString id = locale + QLatin1Char('/') + name;
    auto it = _bundles.find(id);
    if (it != _bundles.end()) return it.value();
    QFile f(_root + QLatin1Char('/') + id + QStringLiteral(".properties"));
    QHash<QString, QString> map;
    if (f.open(QIODevice::ReadOnly)) map = parse(f.readAll());
    // A file that can't be opened is stored as an empty map, so it is not tried again on each
    // lookup. The returned reference points into _bundles, and a later insert can move the
    // entries; use it before calling bundle() again.
    return _bundles.insert(id, map).value();
}

bool ResourceManager::hasString(const QString& bundleName, const QString& key) {
    for (const QString& locale : _chain)
        if (bundle(locale, bundleName).contains(key)) return true;
    return false;
}

QString ResourceManager::getString(const QString& bundleName, const QString& key, const QStringList& params) {
    for (const QString& locale : _chain) {
        const auto& b = bundle(locale, bundleName);
        auto it = b.constFind(key);
        if (it == b.constEnd()) continue;
        QString text = it.value();
        // "{0} of {1}" with "3" and "10" becomes "3 of 10"; a placeholder without a parameter
        // stays in the text.
        for (int i = 0; i < params.size(); ++i)
            text.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), params.at(i));
        return text;
    }
    const QString id = bundleName + QLatin1Char('/') + key;
    if (!_reportedMissing.contains(id)) {
        _reportedMissing.insert(id);
        logging::Log::getLogger(QStringLiteral("ResourceManager"))
            .error(QStringLiteral("ResourceManager.getString: missing resource ") + id);
    }
    return key;
}

} // namespace platform
