/*
 * Shows a message with an optional title and an OK button over the active view, and lays out its
 * parts itself. show() sets the texts, measures the box for 80 percent of the view's width, opens
 * it and has center() place it a moment later. When the content group is resized, eventFilter()
 * places the parts again. Without an active view, show() leaves a call to itself with Main, and
 * _closeRequested lets close() cancel such a waiting call.
 */
#include "views/AlertPopup.h"

#include "AppShell.h"
#include "Main.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/View.h"
#include "components/PopUpLayout.h"
#include "components/PopUpMessage.h"

#include <QEvent>
#include <QLayout>

using platform::DesignMetrics;

namespace {
constexpr int GAP = 24;
}

AlertPopup::AlertPopup(QWidget* parent)
    : PopUp(parent), _lblTitle(new platform::Label), _lblMessage(new platform::Label),
      _messageArea(new PopUpMessage(_lblMessage)), _btnClose(new platform::Button) {
    setObjectName(QStringLiteral("alertPopup"));
    setStyleName(QStringLiteral("popup"));
    // The parts are placed by eventFilter(); a layout would move them as well.
    delete contentGroup()->layout();
    PopUpLayout::setUpTextPart(_lblTitle, QStringLiteral("lblTitle"), QStringLiteral("popupTitle"));
    PopUpLayout::setUpTextPart(_lblMessage, QStringLiteral("lblMessage"), QStringLiteral("popupMessage"));
    _btnClose->setObjectName(QStringLiteral("btnClose"));
    _btnClose->setStyleName(QStringLiteral("popupButton"));
    _btnClose->setLabel(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("OK")));
    for (QWidget* w : parts()) addElement(w);
    // setTitle() returns early for an unchanged title, so an alert that never gets one must start
    // with the label hidden.
    _lblTitle->hide();
    contentGroup()->installEventFilter(this);
    _btnClose->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { close(); }, this);
}

void AlertPopup::setMessage(const QString& message) {
    if (message == _message) return;
    _message = message;
    _lblMessage->setText(message);
    Q_EMIT MessageChanged();
}

void AlertPopup::setTitle(const QString& title) {
    if (title == _title) return;
    _title = title;
    _lblTitle->setText(title);
    _lblTitle->setVisible(!title.isEmpty());
    Q_EMIT TitleChanged();
}

QList<QWidget*> AlertPopup::parts() const { return {_lblTitle, _messageArea, _btnClose}; }

int AlertPopup::measuredHeight(int width) const {
    const int padTop = DesignMetrics::px(styleNumber(QStringLiteral("paddingTop"), 0));
    const int padBottom = DesignMetrics::px(styleNumber(QStringLiteral("paddingBottom"), 0));
    // With a width of 800 and side paddings of 20 each, the parts are measured at 760.
    const int inner = width - DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 0)) -
                      DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 0));
    return padTop + padBottom + PopUpLayout::height(parts(), inner, DesignMetrics::px(GAP), 0);
}

void AlertPopup::show(const QString& msg, const QString& title) {
    // Closed before it could open, for example while waiting for a screen: nothing is shown and
    // the alert deletes itself.
    if (_closeRequested) {
        if (!isOpen()) deleteLater();
        return;
    }
    platform::View* view = AppShell::current() ? AppShell::current()->activeView() : nullptr;
    if (!view) {
        // The first callback runs the whole of show() again, which checks _closeRequested anew;
        // the second logs the message and deletes the alert.
        if (Main::exists())
            Main::Instance().showWhenScreenActive(this, [this, msg, title] { show(msg, title); }, [this, msg] {
                LogHelper::info(QStringLiteral("AlertPopup.show: no screen to show on - dropped: {0}"), msg);
                deleteLater();
            });
        return;
    }
    _activeView = view;
    // The texts go in before measuring, since the height depends on them.
    setMessage(msg);
    setTitle(title);
    const int width = static_cast<int>(view->width() * 0.8);
    resize(width, measuredHeight(width));
    open(view, true);
    setCloseOnBackKey(true);
    platform::callLater(this, [this] {
        center();
        // From its placing on, a tap anywhere closes the alert.
        if (isOpen() && !isClosing()) setCloseOnTap(TapClose::Anywhere);
    });
}

void AlertPopup::close() {
    // Set first, so that a show() still waiting for a screen does not open the alert afterwards.
    _closeRequested = true;
    PopUp::close(false);
}

void AlertPopup::center() {
    if (!_activeView) return;
    // Measured afresh against the view's current size: a view 1000 wide gives a box 800 wide.
    const int width = static_cast<int>(_activeView->width() * 0.8);
    const QRect r = PopUpLayout::centredBelowTopOffset(QSize(width, measuredHeight(width)), _activeView->size());
    setGeometry(r);
}

bool AlertPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentGroup() && event->type() == QEvent::Resize)
        // A box cut to the screen takes the cut from the message, which then scrolls.
        PopUpLayout::place(parts(), contentGroup()->rect(), DesignMetrics::px(GAP), _messageArea);
    return PopUp::eventFilter(watched, event);
}
