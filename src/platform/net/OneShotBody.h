#pragma once

#include <QByteArray>
#include <QIODevice>

namespace platform::net {

// The body of a request that may leave for the server only once. The HTTP stack rewinds the
// body it is given before it sends a request again; it does so on its own when a connection is
// reset or closed before the reply, which for a POST means the server can act on one request
// several times. This body refuses every rewind that was not allowed beforehand, so such a
// resend ends in an error instead of on the wire. A rewind is allowed for a reason the server
// gave itself: a credentials challenge or a redirect, each answered once. An empty body is
// rewound too (a GET carries one), so the rule counts rewinds rather than reads.
class OneShotBody : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray data, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return _data.size(); }
    bool seek(qint64 pos) override;
    bool reset() override { return seek(0); }

    // One more sending of the same bytes is allowed.
    void allowResend() { ++_resendsAllowed; }
    int rewindsRefused() const { return _rewindsRefused; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _data;
    int _resendsAllowed = 0;
    int _rewindsRefused = 0;
    static constexpr int kRewindsPerSending = 3;
    int _rewindsInRestart = 0;  // rewinds still part of the sending last allowed
};

} // namespace platform::net
