#include "platform/ui/ResourceManager.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

// Every key a bundle ships in the fallback locale is shipped by every locale, so no screen
// falls back to British English in the middle of a translated one.
TEST(ResourceBundles, EveryLocaleHasEveryFallbackKey) {
    auto keys = [](const QString& locale, const QString& bundle) {
        QSet<QString> out;
        QFile f(QStringLiteral(":/assets/locale/%1/%2.properties").arg(locale, bundle));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            const qsizetype eq = line.indexOf('=');
            if (eq > 0) out.insert(line.left(eq).trimmed());
        }
        return out;
    };
    QDirIterator it(QStringLiteral(":/assets/locale/en_GB"));
    int bundles = 0;
    while (it.hasNext()) {
        const QString bundle = QFileInfo(it.next()).completeBaseName();
        ++bundles;
        const QSet<QString> base = keys("en_GB", bundle);
        for (const QString& locale : platform::ResourceManager::supportedLocales()) {
            const QSet<QString> missing = base - keys(locale, bundle);
            EXPECT_TRUE(missing.isEmpty()) << locale.toStdString() << "/" << bundle.toStdString() << " lacks "
                                           << QStringList(missing.values()).join(',').toStdString();
        }
    }
    EXPECT_GE(bundles, 1);
}
