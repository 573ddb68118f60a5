#pragma once

#include "platform/net/FaultEvent.h"
#include "platform/net/ResultEvent.h"
#include "views/BaseView.h"

#include <QPointer>
#include <optional>

class CollapsingLabel;
class ConfigItem;
class ContactIcon;
class ContactSummary;
class HomepageViewData;
class PullDownContainer;
class QLineEdit;
namespace platform {
class ArrayCollection;
class BusyIndicator;
class Button;
class DataGroup;
class Label;
class SkinnableContainer;
class UIComponent;
} // namespace platform

// The first screen of the home tab: the user's photo, presence profile and personal message
// (edited in place), the favourites as contact rows, the call mode, and the check that the
// user's presence is in step with the server. It hears its sources from its creation to its
// removal, whoever else listens to them.
class HomepageView : public BaseView {
    Q_OBJECT
public:
    // How long "Ignore" on the sync warning holds.
    static constexpr qint64 IGNORE_SYNC_WARNING_MS = 15 * 60 * 1000;

    HomepageView();
    ~HomepageView() override;

    // The navigation record (made at creation when the tab had none).
    HomepageViewData* viewData() const;
    platform::ArrayCollection* FavouritesItems() const;
    bool isPresenceClick() const { return _isPresenceClick; }
    // Until when sync checks are skipped (ms since the epoch); none: they run. Shared by every
    // homepage of the process.
    static std::optional<qint64> ignoreProfileWarningsUntil();
    static void setIgnoreProfileWarningsUntil(std::optional<qint64> until);

    ContactIcon* iconProfileImage() const { return _iconProfileImage; }
    CollapsingLabel* lblUserFullname() const { return _lblUserFullname; }
    CollapsingLabel* lblPresenceName() const { return _lblPresenceName; }
    platform::SkinnableContainer* pnlPresenceSummary() const { return _pnlPresenceSummary; }
    platform::Label* lblPresenceInfo() const { return _lblPresenceInfo; }
    QWidget* pnlEditPresenceInfo() const { return _pnlEditPresenceInfo; }
    QLineEdit* txtPresenceInfo() const { return _txtPresenceInfo; }
    ConfigItem* lblCallFrom() const { return _lblCallFrom; }
    platform::DataGroup* listFavourites() const { return _listFavourites; }
    platform::BusyIndicator* biFavourites() const { return _biFavourites; }
    platform::Label* lblNoFavourites() const { return _lblNoFavourites; }
    PullDownContainer* pageScroller() const { return _pageScroller; }
    platform::Button* btnSettings() const { return _btnSettings; }
    platform::Button* btnSearch() const { return _btnSearch; }
    platform::Button* btnDialpad() const { return _btnDialpad; }
    platform::Button* btnSoftphone() const { return _btnSoftphone; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCreationComplete();
    void onActivate();
    void onDeactivate();
    void onRemoved();
    void OnSessionCreated();
    void onUserChanged();
    void onPresenceChanged();
    void onSessionError();
    void onCommand(platform::Event& event);
    void onPagePullDown();
    void softphoneStateChange();
    void presenceSummary_onClick();
    void settings_click();
    void search_click();
    void dialpad_click();
    void softphoneSettings_click();
    void callSettings_click();
    void showFavouritesBusy(bool shown);
    void showNoFavourites(bool shown);
    void showCallMode();

    void loadData();
    void favourites_result(qint64 load, const platform::net::ResultEvent& event);
    void favourites_fault(const platform::net::FaultEvent& event);
    // A favourite as the list shows it: a device contact from the address book where it can be
    // read, else the row as the server sent it. skip: leave it out of the user's favourites.
    ContactSummary* deviceContactRow(ContactSummary* row, bool& skip);
    void configureFavouritesList();
    void loadProfileImage(bool forceReload);
    void loadPresenceInfo();
    void checkPresenceSyncStatus();
    void onConfirmSyncProfile();
    void onCancelSyncProfile();
    void startEditing();
    void saveEditedPresenceInfo();
    void editResult(const QString& sent);
    void editFault(const platform::net::FaultEvent& event);
    void bindUser();
    void placeFavourites();
    void showBoundUser();
    static bool isSoftphoneReady();

    QPointer<HomepageViewData> _data;
    bool _isPresenceClick = false;
    bool _listening = false;
    bool _commandHandlerMade = false;

    PullDownContainer* _pageScroller;
    platform::SkinnableContainer* _pnlPresenceSummary;
    ContactIcon* _iconProfileImage;
    CollapsingLabel* _lblUserFullname;
    CollapsingLabel* _lblPresenceName;
    platform::Label* _lblPresenceInfo;
    QWidget* _pnlEditPresenceInfo;
    QLineEdit* _txtPresenceInfo;
    ConfigItem* _lblCallFrom;
    platform::Label* _lblFavouritesTitle;
    platform::BusyIndicator* _biFavourites;
    QWidget* _busyRow = nullptr;
    QWidget* _noFavouritesBox = nullptr;
    platform::Label* _lblNoFavourites;
    platform::UIComponent* _listHost;
    platform::DataGroup* _listFavourites;
    platform::Button* _btnSettings;
    platform::Button* _btnSearch;
    platform::Button* _btnDialpad;
    platform::Button* _btnSoftphone;
    QPointer<platform::ArrayCollection> _shownItems;
    QPointer<QObject> _boundUser;
    QPoint _summaryPressAt;
};
