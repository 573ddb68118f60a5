#include "components/UnsavedDataPopup.h"

#include "AppShell.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/View.h"
#include "views/PopUpLayout.h"

#include <QEvent>
#include <QLayout>

using platform::DesignMetrics;

namespace {
constexpr int GAP = 16;
QString text(const QString& key) { return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), key); }
} // namespace

UnsavedDataPopup::UnsavedDataPopup(QWidget* parent)
    : PopUp(parent), _lblMessage(new platform::Label), _lblSave(new platform::Button), _lblDiscard(new platform::Button),
      _lblCancel(new platform::Button) {
    setObjectName(QStringLiteral("unsavedDataPopup"));
    setStyleName(QStringLiteral("popup"));
    delete contentGroup()->layout();
    _lblMessage->setObjectName(QStringLiteral("lblMessage"));
    _lblMessage->setStyleName(QStringLiteral("popupMessage"));
    _lblMessage->setMaxDisplayedLines(0);
    _lblSave->setObjectName(QStringLiteral("lblSave"));
    _lblSave->setStyleName(QStringLiteral("popupButton popupDefaultButton"));
    _lblSave->setLabel(text(QStringLiteral("UnsavedData_Save")));
    _lblDiscard->setObjectName(QStringLiteral("lblDiscard"));
    _lblDiscard->setStyleName(QStringLiteral("popupButton"));
    _lblDiscard->setLabel(text(QStringLiteral("UnsavedData_Discard")));
    _lblCancel->setObjectName(QStringLiteral("lblCancel"));
    _lblCancel->setStyleName(QStringLiteral("popupButton"));
    _lblCancel->setLabel(text(QStringLiteral("Cancel")));
    for (QWidget* w : parts()) addElement(w);
    contentGroup()->installEventFilter(this);
    _lblSave->addEventListener(
        platform::MouseEvent::CLICK,
        [this](platform::Event&) {
            close();
            dispatchEvent(platform::Event(QStringLiteral("onSave")));
        },
        this);
    _lblDiscard->addEventListener(
        platform::MouseEvent::CLICK,
        [this](platform::Event&) {
            close();
            dispatchEvent(platform::Event(QStringLiteral("onDiscard")));
        },
        this);
    _lblCancel->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { close(); }, this);
}

void UnsavedDataPopup::setMessage(const QString& message) {
    if (message == _message) return;
    _message = message;
    _lblMessage->setText(message);
    Q_EMIT MessageChanged();
}

QList<QWidget*> UnsavedDataPopup::parts() const { return {_lblMessage, _lblSave, _lblDiscard, _lblCancel}; }

int UnsavedDataPopup::measuredHeight(int width) const {
    const int inner = width - DesignMetrics::px(styleNumber(QStringLiteral("paddingLeft"), 0)) -
                      DesignMetrics::px(styleNumber(QStringLiteral("paddingRight"), 0));
    return DesignMetrics::px(styleNumber(QStringLiteral("paddingTop"), 0)) +
           DesignMetrics::px(styleNumber(QStringLiteral("paddingBottom"), 0)) +
           PopUpLayout::height(parts(), inner, DesignMetrics::px(GAP), 0);
}

void UnsavedDataPopup::show(const QString& msg) {
    platform::View* view = AppShell::current() ? AppShell::current()->activeView() : nullptr;
    if (!view) return;
    _activeView = view;
    setMessage(msg);
    const int width = static_cast<int>(view->width() * 0.8);
    resize(width, measuredHeight(width));
    open(view, true);
    setCloseOnBackKey(true);
    platform::callLater(this, [this] { center(); });
}

void UnsavedDataPopup::center() {
    if (!_activeView) return;
    const int width = static_cast<int>(_activeView->width() * 0.8);
    setGeometry(PopUpLayout::centredBelowTopOffset(QSize(width, measuredHeight(width)), _activeView->size()));
    if (isOpen() && !isClosing()) setCloseOnTap(TapClose::Anywhere);
}

void UnsavedDataPopup::close() { PopUp::close(false); }

bool UnsavedDataPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentGroup() && event->type() == QEvent::Resize)
        PopUpLayout::place(parts(), contentGroup()->rect(), DesignMetrics::px(GAP));
    return PopUp::eventFilter(watched, event);
}
