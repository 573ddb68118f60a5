/*
 * Creates three icon buttons, wires their clicks to the main window's navigation and installs them
 * as the view's action content. The object is a child of the view and is the owner named for the
 * click listeners. The error button's visibility is worked out from the preferences and the call
 * handler's state when refresh() runs, once at construction and then whenever a caller asks.
 */
#include "components/TabRootButtons.h"

#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "Main.h"
#include "Preferences.h"
#include "components/Icons.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "views/BaseView.h"
#include "views/SearchResultsView.h"
#include "views/settings/SoftphoneSettingsView.h"

platform::Button* TabRootButtons::iconButton(const char* name, const QString& icon, const char* tip) {
    auto* b = new platform::Button;
    b->setObjectName(QString::fromLatin1(name));
    b->setStyleName(QStringLiteral("actionBarIcon"));
    b->setIconSource(icon);
    b->setToolTip(platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(tip)));
    b->setFixedSize(platform::DesignMetrics::px(72), platform::DesignMetrics::px(80));
    return b;
}

TabRootButtons::TabRootButtons(BaseView* view, NotificationViewNavigator* (*returnTab)())
    : QObject(view), _btnSearch(iconButton("btnSearch", Icons::Search_36_White, "Search")),
      _btnDialpad(iconButton("btnDialpad", Icons::Dialpad_36_White, "Dialpad")),
      _btnSoftphone(iconButton("btnSoftphone", Icons::SoftphoneError_36, "Dialpad_SoftphoneError")) {
    _btnSearch->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        if (Main::exists()) Main::Instance().LoadView(platform::ViewClass::of<SearchResultsView>(), QVariant(), 0);
    }, this);
    // returnTab is called on the click, not here, so the tab is looked up at the moment it is
    // needed.
    _btnDialpad->addEventListener(platform::MouseEvent::CLICK, [returnTab](platform::Event&) {
        if (Main::exists()) Main::Instance().showDialerView(QVariant(), returnTab());
    }, this);
    _btnSoftphone->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        if (Main::exists()) Main::Instance().LoadView(platform::ViewClass::of<SoftphoneSettingsView>());
    }, this);
    view->setActionContent(buttons());
    refresh();
}

QList<QWidget*> TabRootButtons::buttons() const { return {_btnSoftphone, _btnSearch, _btnDialpad}; }

bool TabRootButtons::SipIsConnected() {
    ISoftphone* softphone = ISoftphone::Instance();
    ISIPCallHandler* handler = softphone ? softphone->SIPHandler() : nullptr;
    // A missing softphone or call handler counts as not connected, so an enabled softphone without
    // a handler shows the error button.
    return handler && handler->isConnected();
}

// Nothing in this class listens for changes, so the caller has to run this again after the
// preference or the connection changes.
void TabRootButtons::refresh() {
    const bool down = Preferences::GetCurrentPreferences(QStringLiteral("TabRootButtons")).IsSoftphoneEnabled && !SipIsConnected();
    _btnSoftphone->setVisible(down);
    // Hidden, it leaves its room to the title.
    _btnSoftphone->setIncludeInLayout(down);
}
