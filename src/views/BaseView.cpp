/*
 * Runs the life of a screen around its content: set-up on first activation, the session check on
 * later ones, the loading overlay and the soft keyboard. The view events registered in the
 * constructor drive it; activation calls setUp() once and then schedules checkConnection(), which
 * needs the error strip that setUp() makes. The check and the session-created listener call each
 * other until a session exists. The overlay passes through two timers, one that delays showing it
 * and one that takes it down. Widgets and timers are held in QPointers, so a part deleted
 * elsewhere reads as null instead of dangling.
 */
#include "views/BaseView.h"

#include "Main.h"
#include "Preferences.h"
#include "WCF.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/Viewport.h"
#include "platform/ui/VerticalLayout.h"
#include "util/Helpers.h"
#include "views/CallBanner.h"
#include "views/ErrorNotification.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QResizeEvent>

using platform::DesignMetrics;

namespace {

// The overlay's busy mark: a ring with a brighter arc.
class BusySpinner : public platform::UIComponent {
public:
    explicit BusySpinner(QWidget* parent) : UIComponent(parent) { setObjectName(QStringLiteral("busyIndicator")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring is inset by the full pen width because a stroke spreads half its width to
        // either side of its path; without the inset the edge would be cut off.
        const double w = std::max(2, DesignMetrics::px(6));
        const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
        p.setPen(QPen(QColor(255, 255, 255, 90), w));
        p.drawEllipse(r);
        p.setPen(QPen(QColor(Qt::white), w, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc therefore starts at the top (90) and the negative span runs 110 degrees clockwise,
        // ending at -20, just past three o'clock.
        p.drawArc(r, 90 * 16, -110 * 16);
    }
};

// The dimming rectangle; it also keeps taps from the controls beneath while a request runs.
class Dimmer : public platform::UIComponent {
public:
    explicit Dimmer(QWidget* parent) : UIComponent(parent) { setObjectName(QStringLiteral("loadingDimmer")); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 51)); }
    // Accepting the press and the release stops Qt from passing them on to the parent widget,
    // which it does with mouse events a widget ignores.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

// A box drawn from its style (backgroundColor, cornerRadius), for the overlay's message.
class StyledBox : public platform::UIComponent {
public:
    StyledBox(QWidget* parent, const QString& style) : UIComponent(parent) { setStyleName(style); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor fill = styleColor(QStringLiteral("backgroundColor"));
        // The style name "noBackground" paints nothing even if a colour resolves for it;
        // showOverlay() uses such a box purely as a frame to centre the message in.
        if (!fill.isValid() || styleName() == QStringLiteral("noBackground")) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const double radius = DesignMetrics::px(styleNumber(QStringLiteral("cornerRadius"), 18));
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

QString resource(const QString& key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), key);
}

} // namespace

BaseView::BaseView(QWidget* parent) : View(parent), _column(new platform::VerticalLayout(this)) {
    _column->setGap(0);
    _column->setPaddings(0, 0, 0, 0);
    _column->setCrossAlign(platform::BoxLayout::Align::Justify);
    // Registered before the screen's own constructor runs, so these handlers come first.
    addEventListener(View::VIEW_ACTIVATE, [this](platform::Event&) { onViewActivate(); }, this);
    addEventListener(View::VIEW_DEACTIVATE, [this](platform::Event&) { onViewDeactivate(); }, this);
    // The flag is read when creation completes, not here, because a derived screen's constructor
    // sets it after this constructor has run.
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) {
        if (!useCustomKeyboardResizing) return;
        if (QInputMethod* keyboard = QGuiApplication::inputMethod())
            connect(keyboard, &QInputMethod::visibleChanged, this, [this, keyboard] {
                // The input method is shared by the whole application, so a screen that is not
                // active must leave the keyboard change to the one that is.
                if (!isActive()) return;
                if (keyboard->isVisible())
                    softKeyboardActivated(QApplication::focusWidget());
                else
                    softKeyboardDeactivated();
            });
    }, this);
    // Deactivation drops the same listener; doing it here as well covers a screen that leaves the
    // stage with the listener still registered.
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [this](platform::Event&) {
        try {
            WCF::Instance().removeEventListeners(QString::fromLatin1(WCF::SESSION_CREATED), this);
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("BaseView.onRemovedFromStage: exception {0} - {1}"), e.what(), "");
        }
    }, this);
}

BaseView::~BaseView() = default;

Main& BaseView::application() const { return Main::Instance(); }

platform::ApplicationStore& BaseView::persistenceManager() const { return Main::Instance().persistenceManager(); }

// Starts from the window's height, or from the design phone height while there is no window, and
// takes off the bars now shown. A window 1000 design pixels high with both bars gives 1000 - 102 -
// 93 = 805, and viewHeight() then gives 765. The result changes when a bar is shown or hidden, so
// it should not be kept.
int BaseView::clientAreaHeight() const {
    int h = static_cast<int>(DesignMetrics::toDesign(Main::exists() && Main::Instance().window()
                                                         ? Main::Instance().window()->height()
                                                         : DesignMetrics::px(DesignMetrics::kPhoneHeight)));
    if (actionBarVisible()) h -= ACTION_BAR_HEIGHT;
    if (tabBarVisible()) h -= TAB_BAR_HEIGHT;
    return h;
}

void BaseView::onViewActivate() {
    // Set-up has to come first: checkConnection() returns at once while there is no error strip.
    if (!_setUp) setUp();
    scheduleConnectionCheck();
}

void BaseView::onViewDeactivate() {
    try {
        LogHelper::info(QStringLiteral("BaseView.onViewDeactivated:"));
        WCF::Instance().removeEventListeners(QString::fromLatin1(WCF::SESSION_CREATED), this);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.onViewDeactivated: exception {0} - {1}"), e.what(), "");
    }
}

void BaseView::setUp() {
    try {
        // Set before the work, so a set-up that throws midway is not run again at the next
        // activation, which would insert a second banner.
        _setUp = true;
        if (enforceTitleCase) setTitle(Helpers::toTitleCase(title()));
        if (showCallBanner) {
            // The banner has its own handler so that a failure in it still leaves the screen with
            // its error strip and its data request.
            try {
                // Made without a parent: taking its place in the column is what puts it on the
                // stage, so it hears that it arrived (and later that it left).
                auto* banner = new CallBanner;
                banner->setPercentWidth(100);
                // Index 0 puts the banner above whatever the screen's constructor has already
                // added to the column.
                _column->insertWidget(0, banner);
                _callBanner = banner;
            } catch (const std::exception& e) {
                LogHelper::error(QStringLiteral("BaseView.setUp: call banner exception {0} - {1}"), e.what(), "");
            }
        }
        auto* strip = new ErrorNotification;
        // Kept out of the layout so that the strip lies over the content instead of pushing it
        // down; its geometry is therefore set by hand, here and in resizeEvent().
        strip->setIncludeInLayout(false);
        _errorNotification = strip;
        // Added last, over the content; it hears the stage from here on.
        strip->setParent(this);
        strip->setGeometry(0, 0, width(), strip->sizeHint().height());
        strip->raise();
        // Sent once per screen, after the banner and the strip are in place, so a handler can
        // already use both.
        dispatchEvent(platform::Event(DATA_REQUESTED));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.setUp: exception {0} - {1}"), e.what(), "");
    }
}

void BaseView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    // The strip is null until the first activation, and a resize can come before that.
    if (_errorNotification) _errorNotification->setGeometry(0, 0, width(), _errorNotification->sizeHint().height());
}

// Chooses between checking now and giving the server time to connect. An application activated 400
// ms ago, or with no activation time recorded, waits WcfTimeoutSeconds first; one activated 5
// seconds ago is checked at once.
void BaseView::scheduleConnectionCheck() {
    try {
        const QDateTime last = Main::exists() ? Main::Instance().lastActivated : QDateTime();
        const bool fresh = !last.isValid() || platform::Clock::nowMs() - last.toMSecsSinceEpoch() < FRESH_ACTIVATION_MILLISECONDS;
        if (fresh) {
            const int waitMs =
                static_cast<int>(Preferences::GetCurrentPreferences(QStringLiteral("BaseView")).WcfTimeoutSeconds * 1000);
            // Not tied to the screen staying active, but to the screen existing.
            platform::Timer::singleShot(waitMs, this, [this] { checkConnection(); });
        } else {
            checkConnection();
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.scheduleConnectionCheck: exception {0} - {1}"), e.what(), "");
    }
}

// Safe to repeat: with a session it hides the strip, and without one it leaves a single tap
// listener and a single session listener, however often it runs.
void BaseView::checkConnection() {
    try {
        if (!_errorNotification || !connectionWarningEnabled) return;
        WCF& wcf = WCF::Instance();
        if (wcf.SessionID().isEmpty()) {
            // A message already on the strip is kept; the standard text fills in only when there
            // is none.
            if (_errorNotification->ErrorMessage().isEmpty()) _errorNotification->setErrorMessage(resource(QStringLiteral("NotConnected")));
            // The call below runs later, when the strip may be gone, so it holds a weak pointer
            // and tests it.
            const QPointer<ErrorNotification> strip = _errorNotification;
            platform::callLater(this, [strip] {
                if (strip) strip->showWarning();
            });
            // Repeated checks without a session would otherwise add a tap listener each time, and
            // one tap would then run the handler several times.
            if (!_stripTapArmed) {
                _stripTapArmed = true;
                _errorNotification->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { onStripTapped(); }, this);
            }
            // Removing before adding keeps one listener per screen. When the session is created
            // the listener removes itself and checks again, which hides the strip, or listens anew
            // if the session id is still empty.
            wcf.removeEventListeners(QString::fromLatin1(WCF::SESSION_CREATED), this);
            wcf.addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [this](platform::Event&) {
                WCF::Instance().removeEventListeners(QString::fromLatin1(WCF::SESSION_CREATED), this);
                checkConnection();
            }, this);
        } else {
            _errorNotification->setVisible(false);
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.checkConnection: exception {0} - {1}"), e.what(), "");
    }
}

void BaseView::onStripTapped() {
    try {
        // The listener serves one tap. With the flag cleared, the next check that finds no session
        // arms the strip again.
        if (_errorNotification) _errorNotification->removeEventListeners(platform::MouseEvent::CLICK, this);
        _stripTapArmed = false;
        // A session may have come up since the warning was shown, so the id is tested again before
        // another is asked for.
        if (WCF::Instance().SessionID().isEmpty()) WCF::Instance().CreateSession();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.onStripTapped: exception {0} - {1}"), e.what(), "");
    }
}

// ---- loading overlay -----------------------------------------------------------------------------

void BaseView::ShowLoading(const QString& message, int delayMilliseconds, int timeoutMilliseconds) {
    try {
        // A new request replaces one still waiting, so the last message asked for is the one
        // shown.
        if (_showTimer) _showTimer->stop();
        if (_showTimer) _showTimer->deleteLater();
        // A negative delay counts as zero. The time-out starts when the overlay appears, not at
        // this call: with the defaults of 100 and 10000 it goes about 10100 ms after the call.
        _showTimer = platform::Timer::singleShot(std::max(0, delayMilliseconds), this, [this, message, timeoutMilliseconds] {
            showOverlay(message, timeoutMilliseconds);
        });
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.ShowLoading: exception {0} - {1}"), e.what(), "");
    }
}

// Cancels an overlay still waiting as well as one on show. Calling it with nothing shown is
// harmless, since the pointers are null then and deleting null does nothing.
void BaseView::HideLoading() {
    try {
        if (_showTimer) {
            _showTimer->stop();
            // Deleted later, not at once, because this method can run inside either timer's own
            // callback, whose captured message must outlive the call.
            _showTimer->deleteLater();
        }
        if (_hideTimer) {
            _hideTimer->stop();
            _hideTimer->deleteLater();
        }
        delete _dimmer;
        delete _spinner;
        delete _messageContainer;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.HideLoading: exception {0} - {1}"), e.what(), "");
    }
}

void BaseView::showOverlay(const QString& message, int timeoutMilliseconds) {
    try {
        // Clears any overlay on show first, so that two never stack and an old time-out cannot
        // take down the new one.
        HideLoading();
        QWidget* window = Main::exists() ? Main::Instance().window() : nullptr;
        const QSize display = window ? window->size() : size();
        auto* dimmer = new Dimmer(this);
        dimmer->setIncludeInLayout(false);
        dimmer->setGeometry(0, 0, display.width(), display.height());
        // A child made after its parent is already visible stays hidden until it is shown
        // explicitly.
        dimmer->show();
        dimmer->raise();
        _dimmer = dimmer;
        if (message.isEmpty()) {
            const int s = DesignMetrics::px(BUSY_INDICATOR_SIZE);
            auto* spinner = new BusySpinner(this);
            spinner->setIncludeInLayout(false);
            spinner->setGeometry((width() - s) / 2, (height() - s) / 2, s, s);
            spinner->show();
            spinner->raise();
            _spinner = spinner;
        } else {
            auto* container = new StyledBox(this, QStringLiteral("noBackground"));
            container->setIncludeInLayout(false);
            container->setGeometry(0, 0, display.width(), DesignMetrics::px(viewHeight()));
            auto* box = new StyledBox(container, QStringLiteral("alert"));
            auto* label = new platform::Label(message, box);
            label->setStyleName(QStringLiteral("loadingMessage"));
            label->setMaxDisplayedLines(0);
            // The box takes 80 percent of the container's width and grows with its text. With a
            // container 640 wide and a padding of 36, the box is 512 wide and the label 440; a
            // single line lower than the minimum of 40 gives a box 40 + 72 = 112 high.
            const int boxW = container->width() * 8 / 10;
            const int pad = DesignMetrics::px(36);
            const int textH = std::max(label->heightForWidth(boxW - 2 * pad), DesignMetrics::px(40));
            const int boxH = textH + 2 * pad;
            box->setGeometry((container->width() - boxW) / 2, (container->height() - boxH) / 2, boxW, boxH);
            label->setGeometry(pad, pad, boxW - 2 * pad, textH);
            container->show();
            container->raise();
            _messageContainer = container;
        }
        // The dimmer was raised over everything, so the strip is raised again to stay readable and
        // open to taps.
        if (_errorNotification) _errorNotification->raise();
        // With a time-out of zero or less the overlay stays until HideLoading() is called.
        if (timeoutMilliseconds > 0)
            _hideTimer = platform::Timer::singleShot(timeoutMilliseconds, this, [this] { HideLoading(); });
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.showOverlay: exception {0} - {1}"), e.what(), "");
    }
}

// ---- soft keyboard -------------------------------------------------------------------------------

namespace {
// Searches depth first in child order and returns the first scroller named "scroller", or null; a
// scroller with another name is not returned but is still searched inside.
platform::Scroller* findScroller(QWidget* root) {
    if (!root) return nullptr;
    for (QObject* child : root->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) continue;
        if (auto* s = qobject_cast<platform::Scroller*>(w); s && s->objectName() == QStringLiteral("scroller")) return s;
        if (platform::Scroller* found = findScroller(w)) return found;
    }
    return nullptr;
}
} // namespace

void BaseView::softKeyboardActivated(QWidget* field) {
    try {
        // The search runs once and its result is kept, even a null one, so the scroller has to
        // exist before the keyboard first comes up.
        if (!_scrollerSearched) {
            _scrollerSearched = true;
            _scroller = findScroller(parentWidget() ? parentWidget() : this);
        }
        if (!_scroller) {
            LogHelper::info(QStringLiteral("BaseView.onKeyboardActivate - unable to locate scrolling view - nothing to do"));
            return;
        }
        // Saved only on the way up: the keyboard can be reported again for another field, and by
        // then the tab bar is already hidden, so saving again would lose its real state.
        if (!_keyboardUp) _savedTabBarVisible = tabBarVisible();
        _keyboardUp = true;
        setTabBarVisible(false);
        platform::Viewport* content = _scroller->viewport();
        // Content that fits the scroller has nowhere to scroll; the tab bar stays hidden all the
        // same.
        if (!field || !content || content->contentHeight() <= _scroller->height()) return;
        const int fieldBottom = field->mapTo(this, QPoint(0, field->height())).y();
        // How far the field's bottom, plus the keyboard's height, reaches past the scroller's
        // height. A bottom at 700, a keyboard of 300 and a scroller of 800 give 200; on iOS a
        // further px(100) is added. Zero or less means the field is already clear.
        const int deltaY = fieldBottom + DesignMetrics::px(KEYBOARD_HEIGHT) - _scroller->height();
        if (deltaY > 0)
            _scroller->scrollTo(deltaY + (platform::PlatformProfile::isIOS() ? DesignMetrics::px(100) : 0));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.onKeyboardActivate: exception {0} - {1}"), e.what(), "");
    }
}

void BaseView::softKeyboardDeactivated() {
    try {
        // The tab bar is restored only if the keyboard's arrival hid it; otherwise the saved value
        // would overwrite the current one.
        if (_keyboardUp) {
            _keyboardUp = false;
            setTabBarVisible(_savedTabBarVisible);
        }
        if (_scroller) _scroller->scrollTo(0);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BaseView.onKeyboardDeactivate: exception {0} - {1}"), e.what(), "");
    }
}
