#pragma once

#include "platform/ui/UIComponent.h"

#include <QPointer>

namespace platform {

class PopUp;

// The application's drawing surface: the phone-sized window that holds the main content (a
// navigator) and, above it, the open popups. Popups are overlays inside this widget, so their
// placement is in stage coordinates and never leaves the window.
//
// Input. Every key press inside the stage is raised on it as KeyboardEvent::KEY_DOWN before the
// focused widget sees it. Qt::Key_Back, Escape and Alt+Left are the back key (keyCode
// KeyboardEvent::BACK): listeners run in registration order (the application's handler,
// registered first, sees it first); one that handles it calls preventDefault() and may stop the
// others with stopImmediatePropagation(). A back key that nobody prevented gets its default
// handling: the content's handleBackKey() (a navigator pops its screen), and when that does
// nothing, exitRequested(). Other keys go on to the focused widget unless prevented.
// Every press inside the stage is raised as MouseEvent::MOUSE_DOWN and every tap (a press
// released without moving further than a tap may) as MouseEvent::CLICK, before the target
// widget handles it.
class Stage : public UIComponent {
    Q_OBJECT
public:
    explicit Stage(QWidget* parent = nullptr);
    ~Stage() override;

    // The stage that holds widget (widget itself when it is one), or null.
    static Stage* of(const QWidget* widget);

    void setContent(QWidget* content);  // takes ownership; fills the stage; the old one is deleted later
    QWidget* content() const { return _content; }

    // Open popups, bottom to top.
    QList<PopUp*> popUps() const;
    PopUp* topPopUp() const;

    // Raises the back key as if it had been pressed; returns true when a listener or the default
    // handling acted on it.
    bool dispatchBackKey();
    // The height of the soft keyboard now on screen, in device pixels (0 when there is none).
    int softKeyboardHeight() const;

Q_SIGNALS:
    // The back key reached a first screen that nothing handled: the runtime leaves the application.
    void exitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class PopUp;
    void addPopUp(PopUp* popUp, QWidget* mask);
    void removePopUp(PopUp* popUp);
    bool handleKey(QKeyEvent* event);
    bool owns(const QObject* watched) const;

    QPointer<QWidget> _content;
    struct Open {
        QPointer<PopUp> popUp;
        QPointer<QWidget> mask;
    };
    QList<Open> _open;
    // A key or mouse event is offered to the application's filter again as it propagates to
    // parents; these tell a propagation apart from a new event (tests reuse one address).
    const QEvent* _lastEvent = nullptr;
    quint64 _lastTimestamp = 0;
    int _lastType = 0;
    QPointer<QWidget> _lastReceiver;
    QPointF _lastGlobal;
    QPointer<QWidget> _pressTarget;
    QPoint _pressGlobal;
};

} // namespace platform
