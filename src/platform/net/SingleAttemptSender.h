#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform::net {

// Sends one request through a QNetworkAccessManager so that it reaches the server at most once,
// whatever the stack underneath would do by itself. Left alone, the stack sends a request again
// on a fresh connection when the server resets or closes the connection before its reply (two
// to four times), for POST as for GET; every sender of requests to the server goes through this
// one, so the caller's own retry (once, on the other host) is the only one there is.
//
// How: every request carries its body, empty or not, as a OneShotBody (see there), and the
// request is kept on HTTP/1.1, whose resend path is the one that rewinds the body. A resend the
// stack starts by itself therefore ends as the reply's error (QNetworkReply::ContentReSendError)
// without leaving. A challenge for credentials is still answered: call allowResend(reply) where
// the credentials are filled in. A redirect the request's policy follows is allowed here.
class SingleAttemptSender {
public:
    // method as it goes on the wire ("GET", "POST", ...); body nullopt sends none.
    static QNetworkReply* send(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& method,
                               const std::optional<QByteArray>& body);

    // The reply's request may go out once more, for a reason its server gave.
    static void allowResend(QNetworkReply* reply);

    // True when the reply ended because the stack wanted to send its request again.
    static bool resendWasRefused(const QNetworkReply* reply);
};

} // namespace platform::net
