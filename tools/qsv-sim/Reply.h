#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace qsvsim {

// What the server does with one request.
struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    // How the connection ends instead of an answer.
    enum class Drop {
        None,
        Abort,  // the socket is thrown away at once
        Reset,  // TCP reset (RST), as a crashed or overloaded peer sends
        Close,  // an orderly TLS close and FIN, after the request was read, with no reply
    };
    int delayMs = 0;    // real milliseconds before the answer (or the drop) goes out
    bool drop = false;  // close the connection instead of answering (dropKind says how)
    Drop dropKind = Drop::None;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra response headers

    static Reply json(const QByteArray& body, int status = 200) {
        Reply r;
        r.status = status;
        r.body = body;
        return r;
    }
    static Reply text(const QByteArray& body, int status = 200) {
        Reply r = json(body, status);
        r.contentType = "text/plain; charset=utf-8";
        return r;
    }
    static Reply withStatus(int status, const QByteArray& body = {}) { return json(body, status); }
    static Reply dropped(Drop how = Drop::Abort) {
        Reply r;
        r.drop = true;
        r.dropKind = how;
        return r;
    }
    static Reply reset() { return dropped(Drop::Reset); }
    static Reply closed() { return dropped(Drop::Close); }
    Reply& after(int ms) {
        delayMs = ms;
        return *this;
    }
    Reply& withHeader(const QByteArray& name, const QByteArray& value) {
        headers.append({name, value});
        return *this;
    }
};

// A fault switched on for one endpoint: any of a delay, a status with a fault body, or a drop.
struct Fault {
    int delayMs = 0;
    int status = 0;  // 0: the endpoint's own status and body
    QByteArray body;
    bool drop = false;
    Reply::Drop dropKind = Reply::Drop::Abort;

    bool operator==(const Fault&) const = default;
};

} // namespace qsvsim
