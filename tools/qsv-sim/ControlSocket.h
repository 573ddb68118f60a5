#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace qsvsim {

// The simulator's control lines on a local socket, for when its standard input is not a
// terminal (the run command starts it in the background): one line in, one answer line out, for
// as many clients and lines as come. The socket is owner-only; qsv-sim-ctl speaks to it.
class ControlSocket : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QString(const QString& line)>;

    ControlSocket(Handler handler, QObject* parent = nullptr);
    ~ControlSocket() override;

    // Listens at path (a stale socket file left there is replaced); false with the reason in error.
    bool listen(const QString& path, QString* error = nullptr);
    QString path() const;

    // A control line is at most this long; a longer one is refused and the connection closed.
    static constexpr qsizetype MAX_LINE = 4096;

private:
    void accept();

    Handler _handler;
    QLocalServer* _server;
};

} // namespace qsvsim
