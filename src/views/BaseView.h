#pragma once

#include "platform/ui/View.h"
#include "views/CallBanner.h"
#include "views/ErrorNotification.h"

#include <QPointer>

class Main;

namespace platform {
class ApplicationStore;
class Scroller;
class Timer;
class UIComponent;
class VerticalLayout;
} // namespace platform

// The base of every screen. On its first activation it makes the screen's content one column
// (gap 0), puts the call banner at its top and the error strip over the top of the content; on
// every activation it checks the server session and, without one, shows the not-connected
// warning on the strip, whose tap asks for a session. It carries the loading overlay.
//
// A screen sets the four flags in its constructor and adds its content to contentLayout(). Its own
// handlers of the view events run after the base view's.
class BaseView : public platform::View {
    Q_OBJECT
public:
    static inline const QString DATA_REQUESTED = QStringLiteral("DataRequested");

    // Design pixels at density 320.
    static constexpr int ACTION_BAR_HEIGHT = 102;
    static constexpr int STATUS_BAR_HEIGHT = 40;
    static constexpr int TAB_BAR_HEIGHT = 93;
    static constexpr int BUSY_INDICATOR_SIZE = 52;
    static constexpr int KEYBOARD_HEIGHT = 300;
    // A connection check within this time of an activation waits for the server's time-out.
    static constexpr int FRESH_ACTIVATION_MILLISECONDS = 1000;

    explicit BaseView(QWidget* parent = nullptr);
    ~BaseView() override;

    bool showCallBanner = true;
    bool connectionWarningEnabled = true;
    bool enforceTitleCase = false;
    bool useCustomKeyboardResizing = false;

    Main& application() const;
    platform::ApplicationStore& persistenceManager() const;
    int tabBarHeight() const { return TAB_BAR_HEIGHT; }
    // In design pixels.
    int clientAreaHeight() const;
    int viewHeight() const { return clientAreaHeight() - STATUS_BAR_HEIGHT; }

    void ShowLoading(const QString& message = QString(), int delayMilliseconds = 100, int timeoutMilliseconds = 10000);
    void HideLoading();

    // The column the screen's content goes into.
    platform::VerticalLayout* contentLayout() const { return _column; }
    CallBanner* callBanner() const { return _callBanner; }
    ErrorNotification* errorNotification() const { return _errorNotification; }
    bool isSetUp() const { return _setUp; }
    // The parts of the loading overlay on show (null when none).
    QWidget* loadingDimmer() const { return _dimmer; }
    QWidget* loadingSpinner() const { return _spinner; }
    QWidget* loadingMessage() const { return _messageContainer; }

    // The soft keyboard came up for field, or went down (useCustomKeyboardResizing only): the tab
    // bar makes way and the screen's scroller (id "scroller") brings the field above the keyboard.
    void softKeyboardActivated(QWidget* field);
    void softKeyboardDeactivated();
    bool isKeyboardUp() const { return _keyboardUp; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onViewActivate();
    void onViewDeactivate();
    void setUp();
    void scheduleConnectionCheck();
    void checkConnection();
    void onStripTapped();
    void showOverlay(const QString& message, int timeoutMilliseconds);

    platform::VerticalLayout* _column;
    bool _setUp = false;
    QPointer<CallBanner> _callBanner;
    QPointer<ErrorNotification> _errorNotification;
    bool _stripTapArmed = false;
    QPointer<platform::Timer> _showTimer;
    QPointer<platform::Timer> _hideTimer;
    QPointer<QWidget> _dimmer;
    QPointer<QWidget> _spinner;
    QPointer<QWidget> _messageContainer;
    // The keyboard mechanism.
    bool _keyboardUp = false;
    bool _savedTabBarVisible = true;
    bool _scrollerSearched = false;
    QPointer<platform::Scroller> _scroller;
};
