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

// A yes/no question, opened modally over the screen shown. When it has finished closing it raises
// "onConfirm" when its confirm control closed it, else "onCancel" (cancel control, Back key).
// The Back key cancels only while showCancel is on; taps elsewhere do nothing.
class ConfirmationPopup : public platform::PopUp {
    Q_OBJECT
    Q_PROPERTY(QString Message READ Message WRITE setMessage NOTIFY MessageChanged)
public:
    static inline const QString ON_CONFIRM = QStringLiteral("onConfirm");
    static inline const QString ON_CANCEL = QStringLiteral("onCancel");

    explicit ConfirmationPopup(QWidget* parent = nullptr);

    bool isConfirmed = false;
    // Whether the user can cancel with the Back key; off, the popup shows its confirm control only.
    bool showCancel = true;
    QString Message() const { return _message; }
    void setMessage(const QString& message);
    QString ConfirmButtonText;  // empty at show time: the text "Yes"
    QString CancelButtonText;   // empty at show time: the text "No"

    platform::View* activeView() const { return _activeView; }

    // Opens the popup over the screen shown. With no screen shown it waits for one (see
    // Main::showWhenScreenActive); one that never finds a screen raises "onCancel".
    void show(const QString& msg = QString());
    void close();
    void center();

    platform::Label* lblMessage() const { return _lblMessage; }
    // The message's part: it scrolls when the box cannot show all of it.
    PopUpMessage* messageArea() const { return _messageArea; }
    platform::Button* btnConfirm() const { return _btnConfirm; }
    platform::Button* btnCancel() const { return _btnCancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void MessageChanged();

private:
    QList<QWidget*> parts() const;
    int measuredHeight(int width) const;
    void onCloseComplete();
    void placeButtons();

    QString _message;
    QPointer<platform::View> _activeView;
    platform::Label* _lblMessage;
    PopUpMessage* _messageArea;
    platform::UIComponent* _buttonRow;
    platform::Button* _btnConfirm;
    platform::Button* _btnCancel;
    platform::EventDispatcher::ListenerId _closeListener = 0;
};
