#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QWidget;

namespace platform {

// The phone's soft keyboard as the text fields hear it: when the input method shows or hides
// its keyboard, the focused field (an EventDispatcher) is told with SoftKeyboardEvent. A device
// without one (this desktop, the tests) can announce one with open() and close(), which go
// through the same road.
class SoftKeyboard : public QObject {
    Q_OBJECT
public:
    static SoftKeyboard& instance();

    // The keyboard's rectangle on the screen while it is open (empty when closed).
    QRectF keyboardRect() const;
    bool isOpen() const { return _open; }

    // Announces the keyboard opening over rect for the focused widget (or target when given).
    // Returns false when a listener prevented the opening.
    bool open(const QRectF& rect, QWidget* target = nullptr);
    void close();

private:
    SoftKeyboard();
    void onInputMethodVisible();

    bool _open = false;
    QRectF _rect;
    QPointer<QWidget> _target;
};

} // namespace platform
