/*
 * Follows the path between a caller and a native side: createExtensionContext runs the factory
 * registered under an id, call() reaches the native side by function name, and status reports come
 * back as StatusEvents when Clock::settle runs the queued work. EchoSide supplies real functions
 * for this, while FakeNativeSide notes its calls and its lifetime in a record that the test shares
 * and can read after the side is gone. Registrations are static state that outlasts a test, so the
 * fixture removes the id after each one.
 */
#include "platform/ane/ExtensionContext.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/StatusEvent.h"
#include "platform/ane/FakeNativeSide.h"
#include "platform/runtime/Clock.h"

#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

using platform::Clock;
using platform::Event;
using platform::ane::ExtensionContext;
using platform::ane::ExtensionRegistry;
using platform::ane::NativeSide;
using platform::ane::StatusEvent;
using support::FakeNativeSide;

namespace {

const QString Id = QStringLiteral("test.extension");

// A native side with real functions, as the host's are written.
class EchoSide : public NativeSide {
public:
    // The three functions cover a plain result, an exception thrown inside a call, and a status
    // event raised while a call is still running.
    EchoSide() {
        addFunction(QStringLiteral("echo"), [](const QVariantList& args) { return QVariant(args); });
        addFunction(QStringLiteral("fail"), [](const QVariantList&) -> QVariant { throw std::runtime_error("broken"); });
        addFunction(QStringLiteral("report"), [this](const QVariantList& args) {
            // QVariantList::value gives an invalid QVariant past the end, so a missing code or
            // level turns into an empty string instead of an out-of-range access.
            dispatchStatusEventAsync(args.value(0).toString(), args.value(1).toString());
            return QVariant(true);
        });
    }
};

class ExtensionContextTest : public ::testing::Test {
protected:
    // Also runs after tests that have already removed the id, so unregistering an absent id has to
    // be accepted.
    void TearDown() override { ExtensionRegistry::unregisterNativeSide(Id); }
};

using Heard = QList<std::pair<QString, QString>>;

// Appends the code and level of each status event to sink, which must outlive the listener.
// Destroying a non-null owner ends the listening; with a null owner the listener has no such
// bound. The static_cast holds only as long as events of type STATUS are really StatusEvent
// objects.
void listen(ExtensionContext& context, QObject* owner, Heard* sink) {
    context.addEventListener(
        StatusEvent::STATUS,
        [sink](Event& e) {
            auto& s = static_cast<StatusEvent&>(e);
            sink->append({s.code(), s.level()});
        },
        owner);
}

} // namespace

TEST_F(ExtensionContextTest, NoNativeSideGivesNullAndFailingFactoriesToo) {
    EXPECT_EQ(ExtensionContext::createExtensionContext(Id), nullptr);

    // A factory that returns null still counts as registered, so hasNativeSide() being true does
    // not promise that a context can be made.
    ExtensionRegistry::registerNativeSide(Id, [](const QString&) { return std::unique_ptr<NativeSide>(); });
    EXPECT_TRUE(ExtensionRegistry::hasNativeSide(Id));
    EXPECT_EQ(ExtensionContext::createExtensionContext(Id), nullptr);

    // An exception from the factory must end as a null context as well, and not reach the caller.
    ExtensionRegistry::registerNativeSide(Id, [](const QString&) -> std::unique_ptr<NativeSide> {
        throw std::runtime_error("no device");
    });
    EXPECT_EQ(ExtensionContext::createExtensionContext(Id), nullptr);

    ExtensionRegistry::unregisterNativeSide(Id);
    EXPECT_FALSE(ExtensionRegistry::hasNativeSide(Id));
}

TEST_F(ExtensionContextTest, CallsReachTheNativeSideByNameWithArguments) {
    auto record = FakeNativeSide::install(Id);
    record->replies.insert(QStringLiteral("sum"), 42);
    auto context = ExtensionContext::createExtensionContext(Id, QStringLiteral("typeA"));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->extensionId(), Id);
    EXPECT_EQ(context->contextType(), QStringLiteral("typeA"));
    EXPECT_EQ(record->contextTypes, QStringList{QStringLiteral("typeA")});

    EXPECT_EQ(context->call(QStringLiteral("sum"), {1, QStringLiteral("x"), true}), QVariant(42));
    // No reply is scripted for this name, so the fake's hash lookup gives an invalid QVariant. The
    // call is recorded all the same, which is why two calls are expected below.
    EXPECT_FALSE(context->call(QStringLiteral("other")).isValid());
    ASSERT_EQ(record->calls.size(), 2);
    EXPECT_EQ(record->calls[0], (FakeNativeSide::Call{QStringLiteral("sum"), {1, QStringLiteral("x"), true}}));
    EXPECT_EQ(record->calls[1], (FakeNativeSide::Call{QStringLiteral("other"), {}}));

    // Each context has its own native side.
    auto second = ExtensionContext::createExtensionContext(Id);
    EXPECT_EQ(record->made, 2);
}

TEST_F(ExtensionContextTest, UnknownAndFailingFunctionsAnswerInvalidAndAreLogged) {
    ExtensionRegistry::registerNativeSide(Id, [](const QString&) { return std::make_unique<EchoSide>(); });
    auto context = ExtensionContext::createExtensionContext(Id);
    ASSERT_NE(context, nullptr);
    // Collects log entries from here until the end of the test. The echo call succeeds and logs
    // nothing under this category, so two lines remain: one naming the missing function and one
    // carrying the exception's text.
    support::RecordingTarget logs;
    EXPECT_EQ(context->call(QStringLiteral("echo"), {7}), QVariant(QVariantList{7}));
    EXPECT_FALSE(context->call(QStringLiteral("missing")).isValid());
    EXPECT_FALSE(context->call(QStringLiteral("fail")).isValid());
    const QStringList lines = logs.messages(QStringLiteral("ane"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("missing")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("broken")));
}

TEST_F(ExtensionContextTest, StatusEventsArriveOnALaterTurnToLiveListeners) {
    ExtensionRegistry::registerNativeSide(Id, [](const QString&) { return std::make_unique<EchoSide>(); });
    auto context = ExtensionContext::createExtensionContext(Id);
    Heard heard;
    Heard heardByOwned;
    auto owner = std::make_unique<QObject>();
    listen(*context, nullptr, &heard);
    listen(*context, owner.get(), &heardByOwned);

    EXPECT_EQ(context->call(QStringLiteral("report"), {QStringLiteral("CODE"), QStringLiteral("LEVEL")}), QVariant(true));
    EXPECT_TRUE(heard.isEmpty());  // not inside the call
    Clock::settle();
    const Heard expected{{QStringLiteral("CODE"), QStringLiteral("LEVEL")}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(heardByOwned, expected);

    // Removes just the listener tied to this object. The other one hears the second report too, so
    // the lists end at 2 and 1 entries.
    owner.reset();
    context->call(QStringLiteral("report"), {QStringLiteral("C2"), QStringLiteral("L2")});
    Clock::settle();
    EXPECT_EQ(heard.size(), 2);
    EXPECT_EQ(heardByOwned.size(), 1);
}

TEST_F(ExtensionContextTest, DisposeEndsTheNativeSideAndDropsQueuedEvents) {
    auto record = FakeNativeSide::install(Id);
    auto context = ExtensionContext::createExtensionContext(Id);
    Heard heard;
    listen(*context, nullptr, &heard);
    // Must come before dispose(): destroying the fake sets live to null. The event is only queued
    // at this point, and the disposal that follows has to drop it before the queue runs.
    record->live->status(QStringLiteral("C"), QStringLiteral("L"));
    context->dispose();
    EXPECT_TRUE(context->isDisposed());
    EXPECT_EQ(record->destroyed, 1);
    Clock::settle();
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_FALSE(context->call(QStringLiteral("x")).isValid());
    // A repeated dispose must not destroy the side twice. The recorded calls stay empty because
    // the call made after the first dispose never reached the fake.
    context->dispose();
    EXPECT_EQ(record->destroyed, 1);
    EXPECT_TRUE(record->calls.isEmpty());
}

TEST_F(ExtensionContextTest, UnregisteringDisposesLiveContexts) {
    auto record = FakeNativeSide::install(Id);
    auto a = ExtensionContext::createExtensionContext(Id);
    auto b = ExtensionContext::createExtensionContext(Id);
    // Both contexts are still held by a and b, so their disposal comes from the registry and not
    // from a last reference going away.
    ExtensionRegistry::unregisterNativeSide(Id);
    EXPECT_TRUE(a->isDisposed());
    EXPECT_TRUE(b->isDisposed());
    EXPECT_EQ(record->destroyed, 2);
    EXPECT_EQ(ExtensionContext::createExtensionContext(Id), nullptr);
}

TEST_F(ExtensionContextTest, ListenerMayLetGoOfTheLastReferenceDuringDispatch) {
    auto record = FakeNativeSide::install(Id);
    auto context = ExtensionContext::createExtensionContext(Id);
    int later = 0;
    // This is the only reference the test holds, so the dispatch has to keep the context alive
    // itself until the second listener has run. The native side is destroyed after that, without
    // any explicit dispose().
    context->addEventListener(StatusEvent::STATUS, [&](Event&) { context.reset(); });
    context->addEventListener(StatusEvent::STATUS, [&](Event&) { ++later; });
    record->live->status(QStringLiteral("C"), QStringLiteral("L"));
    Clock::settle();
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(later, 1);  // the dispatch ran to its end on a context still alive
    EXPECT_EQ(record->destroyed, 1);
}
