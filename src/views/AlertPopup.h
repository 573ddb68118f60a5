#pragma once

#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"

#include <QPointer>

namespace platform {
class Button;
class Label;
class View;
} // namespace platform
class PopUpMessage;

// A message for the user: a title, the message and a close control, opened modally over the
// screen shown. Any tap anywhere (the popup itself included) closes it once it has been placed,
// and so does the Back key, which then goes no further. Raises nothing.
class AlertPopup : public platform::PopUp {
    Q_OBJECT
    Q_PROPERTY(QString Message READ Message WRITE setMessage NOTIFY MessageChanged)
    Q_PROPERTY(QString Title READ Title WRITE setTitle NOTIFY TitleChanged)
public:
    explicit AlertPopup(QWidget* parent = nullptr);

    QString Message() const { return _message; }
    void setMessage(const QString& message);
    QString Title() const { return _title; }
    void setTitle(const QString& title);

    // The screen the popup was opened over.
    platform::View* activeView() const { return _activeView; }

    // Opens the popup over the screen shown. With no screen shown it waits for one (see
    // Main::showWhenScreenActive); an alert that never finds one is dropped.
    void show(const QString& msg, const QString& title = QString());
    // Stops listening to the stage and closes; closing a closed alert does nothing. An alert still
    // waiting for a screen is dropped.
    void close();
    // Sizes and places the popup over its screen.
    void center();

    platform::Label* lblTitle() const { return _lblTitle; }
    platform::Label* lblMessage() const { return _lblMessage; }
    // The message's part: it scrolls when the box cannot show all of it.
    PopUpMessage* messageArea() const { return _messageArea; }
    platform::Button* btnClose() const { return _btnClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void MessageChanged();
    void TitleChanged();

private:
    QList<QWidget*> parts() const;
    int measuredHeight(int width) const;

    QString _message;
    QString _title;
    QPointer<platform::View> _activeView;
    platform::Label* _lblTitle;
    platform::Label* _lblMessage;
    PopUpMessage* _messageArea;
    platform::Button* _btnClose;
    bool _closeRequested = false;
};
