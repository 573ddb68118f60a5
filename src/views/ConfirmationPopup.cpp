/*
 * Shows a question in a modal box and turns the way it was closed into one event. show() reads the
 * texts and showCancel, so they must be set before it; it then sizes the box from its contents and
 * opens it, or leaves the popup with Main until there is a screen. Both buttons only close the
 * box: the answer waits in isConfirmed until the CLOSE event reaches onCloseComplete(). The parts
 * are placed by hand, from resize events caught in eventFilter().
 */
#include "views/ConfirmationPopup.h"

#include "AppShell.h"
#include "Main.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/View.h"
#include "components/PopUpLayout.h"
#include "components/PopUpMessage.h"

#include <QEvent>
#include <QLayout>

using platform::DesignMetrics;

namespace {
// Both gaps are in design units and go through DesignMetrics::px() where they are used: GAP
// between message and buttons, BUTTON_GAP between the two buttons.
constexpr int GAP = 30;
constexpr int BUTTON_GAP = 20;

QString text(const QString& key) { return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), key); }
} // namespace

ConfirmationPopup::ConfirmationPopup(QWidget* parent)
    : PopUp(parent), _lblMessage(new platform::Label), _messageArea(new PopUpMessage(_lblMessage)), _buttonRow(new platform::UIComponent),
      _btnConfirm(new platform::Button(_buttonRow)), _btnCancel(new platform::Button(_buttonRow)) {
    setObjectName(QStringLiteral("confirmationPopup"));
    setStyleName(QStringLiteral("popup"));
    // The parts are positioned in eventFilter(); a layout left on the group would set their
    // geometry as well and undo that.
    delete contentGroup()->layout();
    PopUpLayout::setUpTextPart(_lblMessage, QStringLiteral("lblMessage"), QStringLiteral("popupMessage"));
    _buttonRow->setObjectName(QStringLiteral("buttonRow"));
    _btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    _btnConfirm->setStyleName(QStringLiteral("popupButton popupDefaultButton"));
    _btnCancel->setObjectName(QStringLiteral("btnCancel"));
    _btnCancel->setStyleName(QStringLiteral("popupButton"));
    addElement(_messageArea);
    addElement(_buttonRow);
    contentGroup()->installEventFilter(this);
    _buttonRow->installEventFilter(this);
    _btnConfirm->addEventListener(
        platform::MouseEvent::CLICK,
        [this](platform::Event&) {
            // Must be set before close(), because onCloseComplete() picks the event to raise from
            // it.
            isConfirmed = true;
            close();
        },
        this);
    _btnCancel->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { close(); }, this);
    _closeListener = addEventListener(platform::PopUpEvent::CLOSE, [this](platform::Event&) { onCloseComplete(); }, this);
}

void ConfirmationPopup::setMessage(const QString& message) {
    if (message == _message) return;
    _message = message;
    _lblMessage->setText(message);
    Q_EMIT MessageChanged();
}

QList<QWidget*> ConfirmationPopup::parts() const { return {_messageArea, _buttonRow}; }

// Adds up the same row height and gap that eventFilter() takes off again, so the two must change
// together. With paddings of 20 above and below, a message of 100, a gap of 30 and buttons of 60,
// all in pixels, the result is 230. The message is measured at the width left inside the side
// paddings, as its height depends on that width.
int ConfirmationPopup::measuredHeight(int width) const {
    const int padTop = DesignMetrics::px(styleNumber(QStringLiteral("paddingTop"), 0));
    const int padBottom = DesignMetrics::px(styleNumber(QStringLiteral("paddingBottom"), 0));
    const int inner = width - DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 0)) -
                      DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 0));
    const int row = std::max(_btnConfirm->sizeHint().height(), _btnCancel->sizeHint().height());
    return padTop + padBottom + PopUpLayout::partHeight(_messageArea, inner) + DesignMetrics::px(GAP) + row;
}

void ConfirmationPopup::show(const QString& msg) {
    platform::View* view = AppShell::current() ? AppShell::current()->activeView() : nullptr;
    if (!view) {
        if (Main::exists())
            Main::Instance().showWhenScreenActive(this, [this, msg] { show(msg); }, [this, msg] {
                LogHelper::info(QStringLiteral("ConfirmationPopup.show: no screen to show on - cancelled: {0}"), msg);
                onCloseComplete();
                deleteLater();
            });
        return;
    }
    _activeView = view;
    setMessage(msg);
    if (ConfirmButtonText.isEmpty()) ConfirmButtonText = text(QStringLiteral("Yes"));
    if (CancelButtonText.isEmpty()) CancelButtonText = text(QStringLiteral("No"));
    _btnConfirm->setLabel(ConfirmButtonText);
    _btnCancel->setLabel(CancelButtonText);
    // placeButtons() leaves out a hidden button, so without cancel the confirm button gets the
    // whole row.
    _btnCancel->setVisible(showCancel);
    // The fraction is cut off: a view 411 wide gives 328. center() repeats this sum and must keep
    // the same factor. The height is measured only now, after the message and labels are in place.
    const int width = static_cast<int>(view->width() * 0.8);
    resize(width, measuredHeight(width));
    open(view, true);
    setCloseOnBackKey(showCancel);
    platform::callLater(this, [this] { center(); });
    addEventListener(platform::PopUpEvent::OPEN, [this](platform::Event&) { center(); }, this);
}

void ConfirmationPopup::close() { PopUp::close(false); }

void ConfirmationPopup::center() {
    // _activeView is a QPointer, so it is null if the screen was destroyed before a queued call
    // got here.
    if (!_activeView) return;
    const int width = static_cast<int>(_activeView->width() * 0.8);
    setGeometry(PopUpLayout::centredBelowTopOffset(QSize(width, measuredHeight(width)), _activeView->size()));
}

// _closeListener doubles as the mark that the answer is still due. It is cleared before the event
// goes out, so a second call, even from a listener of that event, raises nothing.
void ConfirmationPopup::onCloseComplete() {
    if (!_closeListener) return;
    removeEventListener(_closeListener);
    _closeListener = 0;
    dispatchEvent(platform::Event(isConfirmed ? ON_CONFIRM : ON_CANCEL));
}

void ConfirmationPopup::placeButtons() {
    const QRect r = _buttonRow->rect();
    const int gap = DesignMetrics::px(BUTTON_GAP);
    QList<platform::Button*> shown;
    for (platform::Button* b : {_btnConfirm, _btnCancel})
        if (!b->isHidden()) shown.append(b);
    if (shown.isEmpty()) return;
    // Equal shares of what the gaps leave: a row of 320 with a gap of 20 gives two buttons of 150,
    // at x 0 and 170, or one of 320. The check above keeps the divisor from being zero.
    const int w = (r.width() - gap * (static_cast<int>(shown.size()) - 1)) / static_cast<int>(shown.size());
    int x = 0;
    for (platform::Button* b : shown) {
        b->setGeometry(x, 0, w, r.height());
        x += w + gap;
    }
}

bool ConfirmationPopup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == contentGroup()) {
            const QRect area = contentGroup()->rect();
            const int row = std::max(_btnConfirm->sizeHint().height(), _btnCancel->sizeHint().height());
            // The buttons keep their height; a box cut to the screen scrolls its message.
            _messageArea->setGeometry(0, 0, area.width(), std::max(0, area.height() - row - DesignMetrics::px(GAP)));
            // The row sits at the bottom edge. In an area 200 high with a row of 60 and a gap of
            // 30, the message gets 110 and the row starts at 140. When this changes the row's
            // size, the row's own resize event leads to placeButtons().
            _buttonRow->setGeometry(0, std::max(0, area.height() - row), area.width(), row);
        } else if (watched == _buttonRow) {
            placeButtons();
        }
    }
    // The event is passed on in every case, so the base class still sees the resizes handled here.
    return PopUp::eventFilter(watched, event);
}
