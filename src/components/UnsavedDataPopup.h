#pragma once

#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"

#include <QPointer>

namespace platform {
class Button;
class Label;
class View;
} // namespace platform

// The question whether to save, discard or stay, when the user leaves an edited screen with
// unsaved changes. Save raises "onSave" and discard "onDiscard" as their close starts; the cancel
// control, the Back key and any other tap close it without an event.
class UnsavedDataPopup : public platform::PopUp {
    Q_OBJECT
    Q_PROPERTY(QString Message READ Message WRITE setMessage NOTIFY MessageChanged)
public:
    explicit UnsavedDataPopup(QWidget* parent = nullptr);

    QString Message() const { return _message; }
    void setMessage(const QString& message);
    platform::View* activeView() const { return _activeView; }

    void show(const QString& msg = QString());
    void center();
    void close();

    platform::Label* lblMessage() const { return _lblMessage; }
    platform::Button* lblSave() const { return _lblSave; }
    platform::Button* lblDiscard() const { return _lblDiscard; }
    platform::Button* lblCancel() const { return _lblCancel; }

Q_SIGNALS:
    void MessageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> parts() const;
    int measuredHeight(int width) const;

    QString _message;
    QPointer<platform::View> _activeView;
    platform::Label* _lblMessage;
    platform::Button* _lblSave;
    platform::Button* _lblDiscard;
    platform::Button* _lblCancel;
};
