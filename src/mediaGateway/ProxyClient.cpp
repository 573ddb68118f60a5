/*
 * Turns a gateway message into a typed call on the receiver. invoke() accepts the single remote
 * method and splits off the callback name; onMethodInvoked() finds that name in a fixed table,
 * unpacks the argument array, checks its length and runs the entry, which converts each value. A
 * receiver has to be set first, except for the one notification that is ignored. Problems found on
 * the way are thrown as std::runtime_error.
 */
#include "mediaGateway/ProxyClient.h"

#include "mediaGateway/IMediaGatewayClient.h"

#include <QHash>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// Gateway arguments arrive as AMF values; a number where text is meant (a call id) reads as
// its plain decimal form.
QString text(const QVariant& v) {
    // A missing value becomes the null QString rather than an empty text, so receivers can tell
    // the two apart.
    if (!v.isValid() || v.isNull()) return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Whole numbers go through qint64 so that no exponent or fraction shows: 1234567.0 gives
        // "1234567". The 1e15 limit stays inside the range where a double holds whole numbers
        // exactly; 12.5 or larger values use the general conversion below.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

int integer(const QVariant& v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Invalid values, text that is not numeric, NaN and infinity all end here, so the receiver is
    // not called with a made-up zero.
    if (!ok || !std::isfinite(d)) throw std::runtime_error("callback argument is not a number");
    // Clamped before the cast, because casting a double outside the int range is undefined:
    // 3000000000 becomes 2147483647. A fraction is cut off, so 2.9 gives 2.
    return static_cast<int>(std::clamp(d, -2147483648.0, 2147483647.0));
}

// The count limits are checked before run is called, which is why the lambdas below index their
// list without testing its size.
struct Callback {
    int required;
    int maximum;
    std::function<void(IMediaGatewayClient&, const QVariantList&)> run;
};

const QHash<QString, Callback>& callbacks() {
    // Built on first use and then shared, so iterators from separate callbacks() calls belong to
    // the same table and can be compared.
    static const QHash<QString, Callback> table{
        {QStringLiteral("OnSetReadyStatus"), {2, 2, [](IMediaGatewayClient& c, const QVariantList& a) { c.OnSetReadyStatus(a[0].toBool(), text(a[1])); }}},
        {QStringLiteral("OnRegistrationStateChanged"), {1, 1, [](IMediaGatewayClient& c, const QVariantList& a) { c.OnRegistrationStateChanged(text(a[0])); }}},
        {QStringLiteral("OnCallRequest"), {2, 2, [](IMediaGatewayClient& c, const QVariantList& a) { c.OnCallRequest(text(a[0]), text(a[1])); }}},
        {QStringLiteral("OnCallStateChanged"), {2, 3, [](IMediaGatewayClient& c, const QVariantList& a) {
             // The one entry with an optional argument: two values give a null reason, and an
             // explicit null as the third does the same.
             c.OnCallStateChanged(text(a[0]), integer(a[1]), a.size() > 2 ? text(a[2]) : QString());
         }}},
        {QStringLiteral("OnInCall"), {2, 2, [](IMediaGatewayClient& c, const QVariantList& a) { c.OnInCall(text(a[0]), text(a[1])); }}},
        {QStringLiteral("OnConnectAudioStream"), {3, 3, [](IMediaGatewayClient& c, const QVariantList& a) {
             c.OnConnectAudioStream(text(a[0]), text(a[1]), text(a[2]));
         }}},
        {QStringLiteral("OnCallInfo"), {1, 1, [](IMediaGatewayClient& c, const QVariantList& a) { c.OnCallInfo(text(a[0])); }}},
        {QStringLiteral("OnContactMatch"), {2, 2, [](IMediaGatewayClient& c, const QVariantList& a) { c.OnContactMatch(text(a[0]), a[1]); }}},
        {QStringLiteral("OnCallErrorOccurred"), {1, 1, [](IMediaGatewayClient& c, const QVariantList& a) { c.OnCallErrorOccurred(integer(a[0])); }}},
        {QStringLiteral("OnTransferStateChanged"), {2, 2, [](IMediaGatewayClient& c, const QVariantList& a) {
             c.OnTransferStateChanged(text(a[0]), integer(a[1]));
         }}},
    };
    return table;
}

} // namespace

void ProxyClient::invoke(const QString& method, const QVariantList& args) {
    if (method != QLatin1String("onMethodInvoked"))
        throw std::runtime_error("the client object has no method " + method.toStdString());
    if (args.isEmpty()) throw std::runtime_error("onMethodInvoked without a callback name");
    // For the arguments "OnInCall", ["a", "b"] the name is "OnInCall" and the rest is a list with
    // one element, the array itself.
    onMethodInvoked(text(args[0]), args.mid(1));
}

void ProxyClient::onMethodInvoked(const QString& methodName, const QVariantList& args) {
    // Tested before the receiver, so this notification does not throw even when none is set.
    if (methodName == QLatin1String("connectionStateChanged")) return;
    if (!_client)
        throw std::runtime_error(
            QStringLiteral("MediaConnection was unable to invoke %1 on Client, because Client is null.").arg(methodName).toStdString());
    auto it = callbacks().constFind(methodName);
    if (it == callbacks().constEnd())
        throw std::runtime_error(QStringLiteral("MediaConnection was unable to invoke method on Client, because Client method "
                                                "signature is not valid. Method name: %1 Parameters length: %2")
                                     .arg(methodName)
                                     .arg(args.size())
                                     .toStdString());
    // Only the first element is read, as the array of real arguments. A value that is not a list
    // converts to an empty one and fails the count check, since each entry requires at least one
    // argument.
    const QVariantList params = args.isEmpty() ? QVariantList() : args.first().toList();
    // For OnCallStateChanged two or three arguments pass, while one or four throw.
    if (params.size() < it->required || params.size() > it->maximum)
        throw std::runtime_error(QStringLiteral("MediaConnection was unable to invoke %1 on Client: %2 arguments do not fit")
                                     .arg(methodName)
                                     .arg(params.size())
                                     .toStdString());
    // Exceptions from integer() or from the receiver itself are not caught here and leave through
    // invoke().
    it->run(*_client, params);
}
