#pragma once

#include <QApplication>
#include <exception>

// The process's application object, made by the launcher before anything of the client is
// loaded. Its event delivery is guarded: what escapes goes to the handler the client gives it
// (the runtime's last-resort handler), and before the client runs it is reported on stderr;
// either way the loop goes on.
class LaunchApplication : public QApplication {
public:
    using Handler = void (*)(std::exception_ptr);

    LaunchApplication(int& argc, char** argv);

    static void setUncaughtErrorHandler(Handler handler);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    static inline Handler _handler = nullptr;
};
