#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class BaseView;
class NotificationViewNavigator;
namespace platform {
class Button;
}

// The action-bar buttons of the history and chat tabs' first screens: the contact search, the
// dial pad (returning to the screen's tab) and, while the softphone is switched on but not
// connected to its gateway, the softphone-error button that opens its settings.
class TabRootButtons : public QObject {
    Q_OBJECT
public:
    TabRootButtons(BaseView* view, NotificationViewNavigator* (*returnTab)());

    platform::Button* btnSearch() const { return _btnSearch; }
    platform::Button* btnDialpad() const { return _btnDialpad; }
    platform::Button* btnSoftphone() const { return _btnSoftphone; }
    QList<QWidget*> buttons() const;

    // The softphone call handler's gateway connection.
    static bool SipIsConnected();
    // A white icon button of a tab root's action bar, its tip the text of the resource key tip.
    static platform::Button* iconButton(const char* name, const QString& icon, const char* tip);
    // Shows the softphone-error button when it applies.
    void refresh();

private:
    platform::Button* _btnSearch;
    platform::Button* _btnDialpad;
    platform::Button* _btnSoftphone;
};
