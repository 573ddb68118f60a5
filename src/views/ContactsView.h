#pragma once

#include "views/BaseView.h"

#include <QPointer>
#include <QSharedPointer>

class ContactsViewData;
class ContactSummary;
class Menu;
class PullDownList;
class QLineEdit;

namespace platform {
class Button;
class Label;
class Timer;
namespace net {
struct FaultEvent;
struct ResultEvent;
} // namespace net
} // namespace platform

// The first screen of the contacts tab: a directory chosen from a menu (all users, the user's own
// directories that have entries, the phone's address book), its entries as contact rows sorted by
// name and narrowed by a filter as the user types, and the ways to the search, a new contact, the
// dial pad and the softphone settings. Its view model comes back as its navigation data each time
// its navigator makes it anew; the chosen directory is kept in the application store
// ("CurrentDirectory") for the next start.
class ContactsView : public BaseView {
    Q_OBJECT
public:
    static inline const QString CURRENT_DIRECTORY = QStringLiteral("CurrentDirectory");
    static inline const QString EMPTY_GUID = QStringLiteral("00000000-0000-0000-0000-000000000000");
    static constexpr int ACTIVATION_DELAY_MS = 100;

    ContactsView();
    ~ContactsView() override;

    // The menu's icon for an entry (none for what is not a directory).
    static QString getDirectoryIcon(const QVariant& entry);
    // The filter: a named contact whose name contains text, ignoring case.
    static bool filterContact(const QVariant& item, const QString& text);

    // The softphone's media-gateway connection is up.
    bool SipIsConnected() const;
    // Editing a new contact.
    void Add();

    ContactsViewData* viewModel() const { return _model.data(); }
    PullDownList* listContacts() const { return _listContacts; }
    Menu* menuDirectories() const { return _menuDirectories; }
    QLineEdit* txtFilter() const { return _txtFilter; }
    platform::Label* gridError() const { return _gridError; }
    platform::Button* btnSearch() const { return _btnSearch; }
    platform::Button* btnAdd() const { return _btnAdd; }
    platform::Button* btnDialpad() const { return _btnDialpad; }
    platform::Button* btnSoftphone() const { return _btnSoftphone; }

private:
    void onActivate();
    void onDeactivate();
    void start();
    void buildDirectoryMenu();
    void loadDirectorySelection();
    void loadContacts();
    void attachFilter();
    void applyFilter();
    void restoreScroll();
    void setError(const QString& text);
    void onDirectoryReply(const platform::net::ResultEvent& event, int generation);
    void onDirectoryFault(const platform::net::FaultEvent& event, int generation);
    void onMenuPick(platform::Event& event);
    void onCommand(platform::Event& event);
    void updateSoftphoneButton();

    QSharedPointer<ContactsViewData> _model;
    // Counts the loads, so that a reply for a directory the user has left is dropped.
    int _loadGeneration = 0;
    bool _commandsAttached = false;
    QPointer<platform::Timer> _startTimer;
    PullDownList* _listContacts;
    Menu* _menuDirectories;
    QLineEdit* _txtFilter;
    platform::Label* _gridError;
    platform::Button* _btnSearch;
    platform::Button* _btnAdd;
    platform::Button* _btnDialpad;
    platform::Button* _btnSoftphone;
};
