#pragma once

#include <QObject>
#include <QPointer>

#include <QWidget>

// The application object. For now it owns the phone-sized window and its first screen.
class Main : public QObject {
    Q_OBJECT
public:
    Main();
    ~Main() override;
    static Main& Instance();
    static bool exists();

    QWidget* window() const { return _window; }
    void show();

private:
    QPointer<QWidget> _window;
};
