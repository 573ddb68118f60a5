#include "Telephony.h"
#include "User.h"
#include "platform/ui/ResourceManager.h"
#include "support/RecordingDialler.h"
#include "support/RecordingShell.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

TEST(TelephonyVoicemail, AsksToDialTheMailboxOrRetrieveMessagesThenCallsOnConfirmation) {
    support::RecordingShell shell;
    support::RecordingDialler dialler;

    User::setCurrentUser(nullptr);  // nobody signed in: nothing is offered
    Telephony::PromptCallVoicemail();
    EXPECT_TRUE(shell.confirms.empty());

    auto* user = new User;
    user->setID(QStringLiteral("u-1"));
    User::setCurrentUser(user);
    Telephony::PromptCallVoicemail();
    ASSERT_EQ(shell.confirms.size(), 1u);
    EXPECT_EQ(shell.confirms[0].message, text("DialMailboxPrompt"));
    EXPECT_EQ(dialler.voicemailCalls, 0);  // nothing before the user confirms
    shell.confirms[0].onConfirm();
    EXPECT_EQ(dialler.voicemailCalls, 1);

    Voicemail box;
    box.Count = 2;
    user->setVoicemails({box});
    Telephony::PromptCallVoicemail();
    ASSERT_EQ(shell.confirms.size(), 2u);
    EXPECT_EQ(shell.confirms[1].message, text("RetrieveMessagesPrompt"));
    EXPECT_NE(shell.confirms[1].message, shell.confirms[0].message);

    User::setCurrentUser(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
