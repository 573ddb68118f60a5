/*
 * Checks that destination types have distinct labels in the supported locales, and which numbers
 * count as callback destinations. The label test changes the locale chain of the shared
 * ResourceManager, so it sets en_GB again at its end.
 */
#include "enums/DestinationTypes.h"
#include "platform/ui/ResourceManager.h"

#include <gtest/gtest.h>

namespace {

// Every destination type has its own label in every locale's "destinationTypes" bundle, so a
// number never shows a bare code or another locale's text.
TEST(DestinationTypes, EveryValueHasALabelInEveryLocale) {
    auto& resources = platform::ResourceManager::Instance();
    for (const QString& locale : platform::ResourceManager::supportedLocales()) {
        // With one locale in the chain no other locale can fill a gap, and a missing label then
        // shows up as the key itself.
        resources.setLocaleChain({locale});
        QSet<QString> texts;
        for (int value : DestinationTypes::All) {
            const QString key = QString::number(value);
            const QString text = resources.getString(QStringLiteral("destinationTypes"), key);
            EXPECT_NE(text, key) << locale.toStdString() << " lacks " << value;
            EXPECT_FALSE(text.trimmed().isEmpty()) << locale.toStdString() << " " << value;
            texts.insert(text);
        }
        EXPECT_EQ(texts.size(), int(std::size(DestinationTypes::All))) << locale.toStdString() << ": two types share a label";
    }
    resources.setLocaleChain({QStringLiteral("en_GB")});
    EXPECT_EQ(resources.getString(QStringLiteral("destinationTypes"), QStringLiteral("-1004")), "Direct dial");
}

TEST(DestinationTypes, CallbackDestinationsAreTheTwoThousands) {
    // 2999 and, in the second loop, 1999 test the edges: the first is still inside the range, the
    // second just below it.
    for (int v : {DestinationTypes::Mobile, DestinationTypes::Home2, 2999})
        EXPECT_TRUE(DestinationTypes::isCallbackDestination(v)) << v;
    for (int v : {DestinationTypes::Softphone2, 1999, DestinationTypes::VoiceMail, DestinationTypes::ADMobile})
        EXPECT_FALSE(DestinationTypes::isCallbackDestination(v)) << v;
}

} // namespace
