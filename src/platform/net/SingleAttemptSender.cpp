/*
 * Ties each request's OneShotBody to its reply as a child object, so the reply itself carries the
 * state and later calls find the device again through it, without a table kept here.
 */
#include "platform/net/SingleAttemptSender.h"

#include "platform/net/OneShotBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace platform::net {

namespace {

// Gives null for a null reply or one without such a child, so callers test the result.
OneShotBody* bodyOf(const QNetworkReply* reply) {
    return reply ? reply->findChild<OneShotBody*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

QNetworkReply* SingleAttemptSender::send(QNetworkAccessManager& manager, QNetworkRequest request,
                                         const QByteArray& method, const std::optional<QByteArray>& body) {
    // HTTP/2 streams are sent again on a new connection without rewinding the body.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    auto* device = new OneShotBody(body.value_or(QByteArray()));
    QNetworkReply* reply = manager.sendCustomRequest(request, method, device);
    // The device can be parented only once the reply exists; from then on it is deleted with the
    // reply.
    device->setParent(reply);
    QObject::connect(reply, &QNetworkReply::redirected, device, [device] { device->allowResend(); });
    return reply;
}

void SingleAttemptSender::allowResend(QNetworkReply* reply) {
    if (OneShotBody* body = bodyOf(reply)) body->allowResend();
}

bool SingleAttemptSender::resendWasRefused(const QNetworkReply* reply) {
    const OneShotBody* body = bodyOf(reply);
    return body && body->rewindsRefused() > 0;
}

} // namespace platform::net
