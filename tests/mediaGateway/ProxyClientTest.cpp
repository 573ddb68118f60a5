/*
 * Feeds gateway callbacks into a ProxyClient and checks that each reaches the right method of the
 * receiver with converted arguments, or is refused with an exception. A call enters through
 * invoke() or directly through onMethodInvoked(), which takes the callback's name and a list whose
 * first element is the argument array. The recording receiver turns deliveries into text lines, so
 * a refused call shows as a message and no line.
 */
#include "RecordingGatewayClient.h"

#include "mediaGateway/ProxyClient.h"

#include <gtest/gtest.h>

namespace {
// Returns the message of the exception that fn throws, or an empty string if it throws none, so an
// empty result means the call was accepted.
QString failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}
} // namespace

TEST(ProxyClient, DeliversExactlyTheTenCallbacksWithTheirArgumentsConverted) {
    RecordingGatewayClient rec;
    ProxyClient proxy;
    proxy.client(&rec);
    const QVariantMap contact{{QStringLiteral("Name"), QStringLiteral("Ana")}};
    const struct {
        const char* name;
        QVariantList args;
        const char* expected;
    } cases[] = {
        {"OnSetReadyStatus", {true, QStringLiteral("201")}, "OnSetReadyStatus(true,201)"},
        {"OnRegistrationStateChanged", {QStringLiteral("")}, "OnRegistrationStateChanged()"},
        {"OnCallRequest", {17.0, QStringLiteral("0123 456")}, "OnCallRequest(17,0123 456)"},
        {"OnCallStateChanged", {QStringLiteral("17"), 30.0, QStringLiteral("Ringing")}, "OnCallStateChanged(17,30,Ringing)"},
        {"OnCallStateChanged", {QStringLiteral("17"), 130}, "OnCallStateChanged(17,130,<none>)"},
        {"OnInCall", {QStringLiteral("mic1"), QStringLiteral("spk1")}, "OnInCall(mic1,spk1)"},
        {"OnConnectAudioStream", {QStringLiteral("17"), QStringLiteral("out"), QStringLiteral("in")}, "OnConnectAudioStream(17,out,in)"},
        {"OnCallInfo", {QStringLiteral("{\"CallID\":7}")}, "OnCallInfo({\"CallID\":7})"},
        {"OnContactMatch", {QStringLiteral("17"), contact}, "OnContactMatch(17,{\"Name\":\"Ana\"})"},
        {"OnCallErrorOccurred", {404.0}, "OnCallErrorOccurred(404)"},
        {"OnTransferStateChanged", {QStringLiteral("17"), 486.0}, "OnTransferStateChanged(17,486)"},
    };
    for (const auto& c : cases) {
        rec.calls.clear();
        // Through the link's entry point: the name, the argument array, and an ignored extra.
        proxy.invoke(QStringLiteral("onMethodInvoked"), {QString::fromLatin1(c.name), QVariant(c.args), QStringLiteral("extra")});
        EXPECT_EQ(rec.calls, QStringList{QString::fromLatin1(c.expected)}) << c.name;
    }
}

TEST(ProxyClient, RefusesWhatItCannotDeliver) {
    RecordingGatewayClient rec;
    ProxyClient proxy;
    // Tried before a client is set, since that is the only time this message can appear; the
    // callback itself would be valid.
    EXPECT_EQ(failureOf([&] { proxy.onMethodInvoked(QStringLiteral("OnInCall"), {QVariantList{QStringLiteral("a"), QStringLiteral("b")}}); }),
              QStringLiteral("MediaConnection was unable to invoke OnInCall on Client, because Client is null."));
    proxy.client(&rec);
    // This name is swallowed, whatever comes with it. An exception here would escape and fail the
    // test.
    proxy.onMethodInvoked(QStringLiteral("connectionStateChanged"), {QVariantList{1}});
    // The length reported counts what was passed beside the name, here the array and the 2, and
    // not the single element inside the array.
    EXPECT_EQ(failureOf([&] { proxy.onMethodInvoked(QStringLiteral("hold"), {QVariantList{QStringLiteral("17")}, 2}); }),
              QStringLiteral("MediaConnection was unable to invoke method on Client, because Client method signature is not "
                             "valid. Method name: hold Parameters length: 2"));
    // Too many and too few arguments, and no array at all.
    EXPECT_FALSE(failureOf([&] {
                     proxy.onMethodInvoked(QStringLiteral("OnCallStateChanged"),
                                           {QVariantList{QStringLiteral("1"), 30, QStringLiteral("r"), QStringLiteral("x")}});
                 }).isEmpty());
    EXPECT_FALSE(failureOf([&] { proxy.onMethodInvoked(QStringLiteral("OnCallRequest"), {QVariantList{QStringLiteral("1")}}); }).isEmpty());
    EXPECT_FALSE(failureOf([&] { proxy.onMethodInvoked(QStringLiteral("OnCallErrorOccurred"), {}); }).isEmpty());
    // Text that is no number is refused for an integer parameter instead of being turned into 0.
    EXPECT_FALSE(failureOf([&] { proxy.onMethodInvoked(QStringLiteral("OnCallErrorOccurred"), {QVariantList{QStringLiteral("x")}}); }).isEmpty());
    // The client object has no method but onMethodInvoked.
    EXPECT_FALSE(failureOf([&] { proxy.invoke(QStringLiteral("OnInCall"), {QStringLiteral("a"), QStringLiteral("b")}); }).isEmpty());
    // No refused call got as far as the receiver, so a failure never leaves a callback half
    // delivered.
    EXPECT_TRUE(rec.calls.isEmpty());
}
