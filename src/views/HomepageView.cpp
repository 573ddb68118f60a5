/*
 * Builds the home page and keeps it current: a presence panel with photo, name and personal
 * message, a row with the call mode, and the favourites list inside one pull-down page. The
 * constructor only builds widgets and local handlers; listeners on the shared sources are added at
 * creation and dropped on removal, and a screen that returns adds them again when it is activated.
 * Activation, a new session, a changed user and a finished add or remove command lead to loadData,
 * which requests the favourites, then refreshes photo and message and checks the presence sync.
 * Replies arrive later, so their handlers first test that the screen still exists. The rows and
 * the serial of the last load shown live in a HomepageViewData record that can outlast the screen,
 * while the load counter and the quiet period for sync warnings are shared by the whole process.
 */
#include "views/HomepageView.h"

#include "ContactRenderer.h"
#include "ISIPCallHandler.h"
#include "Main.h"
#include "NotificationHandler.h"
#include "Preferences.h"
#include "Softphone.h"
#include "User.h"
#include "WCF.h"
#include "components/CollapsingLabel.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "components/ContactIcon.h"
#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "components/PullDownContainer.h"
#include "dto/ContactSummary.h"
#include "dto/DeviceAddressBook.h"
#include "platform/ane/kit/AddressBook.h"
#include "platform/ane/kit/AddressBookEntry.h"
#include "dto/DirectorySummary.h"
#include "dto/presence/PresenceProfile.h"
#include "enums/DirectoryItemTypes.h"
#include "events/PresenceEvent.h"
#include "events/SoftphoneStateEvent.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/SkinnableContainer.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/Viewport.h"
#include "views/ConfirmationPopup.h"
#include "views/HomepageViewData.h"
#include "views/NotificationViewNavigator.h"
#include "views/SearchResultsView.h"
#include "views/presence/ChooseProfile.h"
#include "views/settings/CallSettings.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SoftphoneSettingsView.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QMouseEvent>

using platform::DesignMetrics;

namespace {
// These sizes are design units and go through DesignMetrics::px before use, so they are not device
// pixels.
constexpr int kPhotoSize = 150;
constexpr int kActionIconWidth = 76;
constexpr int kActionIconHeight = 84;

// Clock time in milliseconds up to which the sync warning stays quiet; empty means the check may
// ask at once. It is kept outside the class so that a newly created homepage still respects an
// earlier Ignore.
std::optional<qint64> g_ignoreUntil;
// Every favourites load of the process has its own serial, so a late reply is known as one.
qint64 g_lastLoad = 0;

QString text(const char* key, const QStringList& params = {}) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key), params);
}

// A null contact counts as not a device contact, so callers need no check of their own.
bool isDeviceContact(const ContactSummary* c) { return c && c->Type() == DirectoryItemTypes::MobileDeviceContact; }
} // namespace

// Only the widget tree and the handlers on the screen's own children are set up here. The record
// in _data does not exist yet, so nothing in the constructor may rely on FavouritesItems().
HomepageView::HomepageView()
    : _pageScroller(new PullDownContainer), _pnlPresenceSummary(new platform::SkinnableContainer),
      _iconProfileImage(new ContactIcon), _lblUserFullname(new CollapsingLabel), _lblPresenceName(new CollapsingLabel),
      _lblPresenceInfo(new platform::Label), _pnlEditPresenceInfo(new platform::UIComponent), _txtPresenceInfo(new QLineEdit),
      _lblCallFrom(new ConfigItem), _lblFavouritesTitle(new platform::Label), _biFavourites(new platform::BusyIndicator),
      _lblNoFavourites(new platform::Label), _listHost(new platform::UIComponent), _listFavourites(new platform::DataGroup),
      _btnSettings(new platform::Button), _btnSearch(new platform::Button), _btnDialpad(new platform::Button),
      _btnSoftphone(new platform::Button) {
    setObjectName(QStringLiteral("HomepageView"));
    setTitle(text("Homepage_Title"));

    // The four bar buttons differ only in name, icon and handler, so the handler comes in as a
    // member pointer and is called on this screen when the click arrives.
    const auto actionButton = [this](platform::Button* b, const char* name, const QString& icon, void (HomepageView::*handler)()) {
        b->setObjectName(QString::fromLatin1(name));
        b->setStyleName(QStringLiteral("actionBarIcon"));
        b->setIconSource(icon);
        b->setFixedSize(DesignMetrics::px(kActionIconWidth), DesignMetrics::px(kActionIconHeight));
        b->addEventListener(platform::MouseEvent::CLICK, [this, handler](platform::Event&) {
            platform::guarded("HomepageView.button", [&] { (this->*handler)(); });
        }, this);
    };
    actionButton(_btnSoftphone, "btnSoftphone", Icons::SoftphoneError_48, &HomepageView::softphoneSettings_click);
    actionButton(_btnSearch, "btnSearch", Icons::Search_48, &HomepageView::search_click);
    actionButton(_btnDialpad, "btnDialpad", Icons::Dialpad_48_White, &HomepageView::dialpad_click);
    actionButton(_btnSettings, "btnSettings", Icons::Settings_48, &HomepageView::settings_click);
    // Two on each side, so that the centred title keeps its room between the groups.
    setNavigationContent({_btnSettings, _btnSoftphone});
    setActionContent({_btnSearch, _btnDialpad});
    // Until the softphone first reports, the warning shows only when it cannot be ready. Only
    // once it has a parent: a button shown without one is a window of its own, which takes the
    // activation from the application's window and leaves its focus nowhere.
    _btnSoftphone->setVisible(!isSoftphoneReady());

    // The presence summary: photo, name, profile and personal message.
    _pnlPresenceSummary->setObjectName(QStringLiteral("pnlPresenceSummary"));
    _pnlPresenceSummary->setStyleName(QStringLiteral("pressablePanel presenceSummary"));
    _iconProfileImage->setObjectName(QStringLiteral("iconProfileImage"));
    _iconProfileImage->setFixedSize(DesignMetrics::px(kPhotoSize), DesignMetrics::px(kPhotoSize));
    // The user's own picture: the profile beside it says the presence.
    _iconProfileImage->setShowStatusIcon(false);
    _lblUserFullname->setObjectName(QStringLiteral("lblUserFullname"));
    _lblUserFullname->setStyleName(QStringLiteral("homeUserName"));
    _lblUserFullname->setPercentWidth(100);
    // Cut with an ellipsis rather than shrunk: the name and the profile keep their sizes.
    _lblUserFullname->setAllowReduceFontSize(false);
    _lblPresenceName->setObjectName(QStringLiteral("lblPresenceName"));
    _lblPresenceName->setStyleName(QStringLiteral("homePresenceName"));
    _lblPresenceName->setPercentWidth(100);
    _lblPresenceName->setAllowReduceFontSize(false);
    _lblPresenceInfo->setObjectName(QStringLiteral("lblPresenceInfo"));
    _lblPresenceInfo->setMaxDisplayedLines(3);
    _lblPresenceInfo->setPercentWidth(100);
    _lblPresenceInfo->setStyleName(QStringLiteral("homePresenceInfo"));
    // The label has no click listener: its taps are recognised in eventFilter, which also keeps
    // them from reaching the panel around it.
    _lblPresenceInfo->installEventFilter(this);
    _pnlEditPresenceInfo->setObjectName(QStringLiteral("pnlEditPresenceInfo"));
    static_cast<platform::UIComponent*>(_pnlEditPresenceInfo)->setPercentWidth(100);
    _pnlEditPresenceInfo->installEventFilter(this);
    _txtPresenceInfo->setObjectName(QStringLiteral("txtPresenceInfo"));
    _txtPresenceInfo->setFixedHeight(DesignMetrics::px(72));
    // The arguments fill the markers in order: font size, side padding, border width, corner
    // radius. The border is held to at least 1 because a small display scale could bring px(2)
    // down to 0 and leave the box without an outline.
    _txtPresenceInfo->setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; padding: 0 %2px; border: %3px solid #2A6FC9;"
                                                   " border-radius: %4px; background: #FFFFFF; color: #1B2A41; }")
                                        .arg(DesignMetrics::px(26))
                                        .arg(DesignMetrics::px(12))
                                        .arg(std::max(1, DesignMetrics::px(2)))
                                        .arg(DesignMetrics::px(8)));
    _txtPresenceInfo->installEventFilter(this);
    // Return does not save by itself. It only gives up the focus, and the focus-out seen by
    // eventFilter does the saving, so Return and a tap elsewhere take the same single path and the
    // text is not sent twice.
    connect(_txtPresenceInfo, &QLineEdit::returnPressed, this, [this] { _txtPresenceInfo->clearFocus(); });
    auto* editRow = new platform::HorizontalLayout(_pnlEditPresenceInfo);
    editRow->setPaddings(0, 0, 0, 0);
    editRow->addWidget(_txtPresenceInfo);
    _txtPresenceInfo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Label and edit panel share one place in the column. The panel stays hidden until
    // startEditing swaps them.
    _pnlEditPresenceInfo->setVisible(false);

    auto* textColumn = new platform::UIComponent;
    textColumn->setPercentWidth(100);
    auto* texts = new platform::VerticalLayout(textColumn);
    texts->setGap(DesignMetrics::px(6));
    texts->setMainAlign(platform::BoxLayout::Align::Center);
    texts->addWidget(_lblUserFullname);
    texts->addWidget(_lblPresenceName);
    texts->addWidget(_lblPresenceInfo);
    texts->addWidget(_pnlEditPresenceInfo);
    textColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* summaryRow = new platform::UIComponent;
    summaryRow->setPercentWidth(100);
    auto* row = new platform::HorizontalLayout(summaryRow);
    row->setPaddings(DesignMetrics::px(30), DesignMetrics::px(30), DesignMetrics::px(30), DesignMetrics::px(30));
    row->setGap(DesignMetrics::px(28));
    row->setCrossAlign(platform::BoxLayout::Align::Center);
    row->addWidget(_iconProfileImage);
    row->addWidget(textColumn);
    // The panel leads to the profile chooser.
    auto* chevron = new platform::BitmapImage;
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setSource(QStringLiteral(":/assets/icons/Chevron_Right.svg"));
    chevron->setFixedSize(DesignMetrics::px(36), DesignMetrics::px(36));
    // The arrow lets the mouse through, so a tap on it lands on the panel beneath and opens the
    // chooser like a tap beside it.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    _pnlPresenceSummary->addElement(summaryRow);
    // The filter turns press and release on the panel into a tap, and tells a tap from a scroll by
    // the distance moved.
    _pnlPresenceSummary->installEventFilter(this);

    _lblCallFrom->setObjectName(QStringLiteral("lblCallFrom"));
    _lblCallFrom->setMode(ConfigItemMode::Label);
    _lblCallFrom->setLabel(text("Homepage_CallFrom"));
    _lblCallFrom->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) {
        platform::guarded("HomepageView.lblCallFrom", [&] { callSettings_click(); });
    }, this);

    _lblFavouritesTitle->setObjectName(QStringLiteral("lblFavouritesTitle"));
    _lblFavouritesTitle->setStyleName(QStringLiteral("sectionHeader"));
    _lblFavouritesTitle->setText(text("Homepage_Favourites"));
    _biFavourites->setObjectName(QStringLiteral("biFavourites"));
    _biFavourites->setFixedSize(DesignMetrics::px(BUSY_INDICATOR_SIZE), DesignMetrics::px(BUSY_INDICATOR_SIZE));
    _biFavourites->setVisible(false);
    _lblNoFavourites->setObjectName(QStringLiteral("lblNoFavourites"));
    _lblNoFavourites->setStyleName(QStringLiteral("placeholderText"));
    _lblNoFavourites->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    _lblNoFavourites->setMaxDisplayedLines(0);
    _lblNoFavourites->setText(text("Homepage_NoFavourites"));
    _lblNoFavourites->setVisible(false);
    _lblNoFavourites->setIncludeInLayout(false);

    // The rows: the list is as tall as all its rows, so the page scrolls as one; its rows exist
    // only for the part of it that the page shows (placeFavourites).
    _listHost->setObjectName(QStringLiteral("listHost"));
    // The filter watches the host for moves and resizes, since both change which stretch of the
    // list falls inside the page.
    _listHost->installEventFilter(this);
    _listFavourites->setObjectName(QStringLiteral("listFavourites"));
    // The list is made a plain child of the host and is not put in a layout, because
    // placeFavourites sets its geometry by hand and a layout would overwrite it.
    _listFavourites->setParent(_listHost);
    // The list calls this factory when it needs a row, which can be long after the constructor has
    // ended. ReturnTab is therefore looked up at that moment, and is null if there is no Main.
    _listFavourites->setItemRenderer([this] {
        auto* r = new ContactRenderer;
        // Every row here is a favourite: a star on each would say nothing.
        r->HighlightFavourites = false;
        r->ReturnTab = Main::exists() ? Main::Instance().tabHomepage() : nullptr;
        return r;
    });
    // The host takes the full height of all rows, so the page has the right length to scroll,
    // while the list inside it covers only the visible part. Both have to follow when rows are
    // added or removed.
    connect(_listFavourites, &platform::Viewport::contentHeightChanged, this, [this] {
        _listHost->setFixedHeight(_listFavourites->contentHeight());
        placeFavourites();
    });
    _listFavourites->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [this](platform::Event& e) { onCommand(e); }, this);

    auto* page = new platform::UIComponent;
    page->setPercentWidth(100);
    auto* pageColumn = new platform::VerticalLayout(page);
    pageColumn->setGap(0);
    pageColumn->setCrossAlign(platform::BoxLayout::Align::Justify);
    pageColumn->addWidget(_pnlPresenceSummary);
    pageColumn->addWidget(_lblCallFrom);
    // Wraps a widget in a full-width box with its own margins, given in design units as left, top,
    // right, bottom. The caller gets the box back and must hide that too when it hides the widget,
    // or the margins stay as an empty gap.
    const auto padded = [](platform::UIComponent* w, int left, int top, int right, int bottom) {
        auto* box = new platform::UIComponent;
        box->setPercentWidth(100);
        auto* l = new platform::VerticalLayout(box);
        l->setPaddings(DesignMetrics::px(left), DesignMetrics::px(top), DesignMetrics::px(right), DesignMetrics::px(bottom));
        l->addWidget(w);
        w->setPercentWidth(100);
        return box;
    };
    pageColumn->addWidget(padded(_lblFavouritesTitle, 30, 28, 30, 12));
    auto* busyRow = new QWidget;
    auto* busy = new platform::HorizontalLayout(busyRow);
    busy->setMainAlign(platform::BoxLayout::Align::Center);
    busy->setPaddings(0, DesignMetrics::px(20), 0, DesignMetrics::px(20));
    busy->addWidget(_biFavourites);
    pageColumn->addWidget(busyRow);
    // The row is kept as a member because its paddings take up height even when the indicator
    // inside it is hidden.
    _busyRow = busyRow;
    busyRow->setVisible(false);
    _noFavouritesBox = padded(_lblNoFavourites, 60, 40, 60, 40);
    _noFavouritesBox->setVisible(false);
    pageColumn->addWidget(_noFavouritesBox);
    pageColumn->addWidget(_listHost);
    _pageScroller->setObjectName(QStringLiteral("pageScroller"));
    _pageScroller->addElement(page);
    _pageScroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    _pageScroller->setPercentHeight(100);
    _pageScroller->setPercentWidth(100);
    _pageScroller->addEventListener(PullDownContainer::PULL_DOWN, [this](platform::Event&) {
        platform::guarded("HomepageView.onPagePullDown", [&] { onPagePullDown(); });
    }, this);
    contentLayout()->addWidget(_pageScroller);

    // The four life steps of the screen. Creation finds or makes the record and adds the
    // listeners, activation loads, deactivation stops listening for new sessions, and removal
    // drops the listeners on the shared sources.
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) { onCreationComplete(); }, this);
    addEventListener(View::VIEW_ACTIVATE, [this](platform::Event&) { onActivate(); }, this);
    addEventListener(View::VIEW_DEACTIVATE, [this](platform::Event&) { onDeactivate(); }, this);
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [this](platform::Event&) { onRemoved(); }, this);
}

// Every listener is tied to this screen, so the sources forget it when it goes.
HomepageView::~HomepageView() = default;

// Null until onCreationComplete has run, and FavouritesItems() below is then null as well.
HomepageViewData* HomepageView::viewData() const { return _data; }

platform::ArrayCollection* HomepageView::FavouritesItems() const { return _data ? _data->FavouritesItems() : nullptr; }

std::optional<qint64> HomepageView::ignoreProfileWarningsUntil() { return g_ignoreUntil; }

void HomepageView::setIgnoreProfileWarningsUntil(std::optional<qint64> until) { g_ignoreUntil = until; }

// ---- life ---------------------------------------------------------------------------------------

void HomepageView::onCreationComplete() {
    // The navigation record lives with the tab, so the favourites outlive this screen.
    _data = qobject_cast<HomepageViewData*>(data().value<QObject*>());
    // With no record in the screen's data, a new one is made and stored there, so the next screen
    // given the same data finds it. Its owner is the navigator, or else Main; only without either
    // does the record belong to this screen and go with it.
    if (!_data) {
        QObject* owner = navigator() ? static_cast<QObject*>(navigator()) : (Main::exists() ? static_cast<QObject*>(&Main::Instance()) : this);
        _data = new HomepageViewData(owner);
        setData(QVariant::fromValue<QObject*>(_data.data()));
    }
    // This step can run more than once, because onActivate calls it again after a removal. The
    // flag keeps a second run from adding the same listeners twice, which would handle each event
    // twice.
    if (!_listening) {
        _listening = true;
        if (Main::exists())
            Main::Instance().addEventListener(Main::USER_CHANGED, [this](platform::Event&) {
                platform::guarded("HomepageView.onUserChanged", [&] { onUserChanged(); });
            }, this);
        NotificationHandler::Instance().addEventListener(QString::fromLatin1(PresenceEvent::PRESENCE_CHANGED), [this](platform::Event&) {
            platform::guarded("HomepageView.onPresenceChanged", [&] { onPresenceChanged(); });
        }, this);
        WCF::Instance().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR), [this](platform::Event&) { onSessionError(); }, this);
        Softphone::Instance().addEventListener(QString::fromLatin1(SoftphoneStateEvent::SOFTPHONE_STATE_CHANGED), [this](platform::Event&) {
            platform::guarded("HomepageView.softphoneStateChange", [&] { softphoneStateChange(); });
        }, this);
        User::staticEventDispatcher().addEventListener(QString::fromLatin1(User::CURRENT_USER_CHANGED), [this](platform::Event&) { bindUser(); }, this);
    }
    // Scrolling moves the page over the list, and a resize changes how much of it fits, so both
    // must place the list again. The viewport is taken from the scroller here and may be missing,
    // in which case nothing is connected.
    if (platform::Viewport* page = _pageScroller->scrollContainer() ? _pageScroller->scrollContainer()->viewport() : nullptr) {
        connect(page, &platform::Viewport::verticalScrollPositionChanged, this, [this] { placeFavourites(); });
        page->installEventFilter(this);
    }
    bindUser();
    // A record from an earlier screen may already hold rows. They are shown at once, before the
    // new load has answered.
    if (_data->FavouritesItems()) configureFavouritesList();
}

// Undoes the registrations made in onCreationComplete. SESSION_CREATED is added in onActivate but
// dropped here too, which covers a removal that no deactivation came before. Clearing the flag
// lets the next activation register again.
void HomepageView::onRemoved() {
    if (!_listening) return;
    _listening = false;
    if (Main::exists()) Main::Instance().removeEventListeners(Main::USER_CHANGED, this);
    NotificationHandler::Instance().removeEventListeners(QString::fromLatin1(PresenceEvent::PRESENCE_CHANGED), this);
    WCF::Instance().removeEventListeners(QString::fromLatin1(WCF::COMMUNICATION_ERROR), this);
    WCF::Instance().removeEventListeners(QString::fromLatin1(WCF::SESSION_CREATED), this);
    // The softphone is only touched if it has been initialised; otherwise there is no listener to
    // take off.
    if (Softphone::IsInitialised())
        Softphone::Instance().removeEventListeners(QString::fromLatin1(SoftphoneStateEvent::SOFTPHONE_STATE_CHANGED), this);
    User::staticEventDispatcher().removeEventListeners(QString::fromLatin1(User::CURRENT_USER_CHANGED), this);
}

void HomepageView::onActivate() {
    // A screen that was taken off the stage has lost its listeners, and may come back without a
    // new creation event, so the creation step is repeated here.
    if (!_listening) onCreationComplete();
    // New sessions matter only while the screen is active: the handler starts a load, and
    // onDeactivate takes this listener away again.
    WCF::Instance().addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [this](platform::Event&) { OnSessionCreated(); }, this);
    showCallMode();
    showFavouritesBusy(false);
    loadData();
}

void HomepageView::onDeactivate() { WCF::Instance().removeEventListeners(QString::fromLatin1(WCF::SESSION_CREATED), this); }

// ---- the signed-in user as the labels show it -----------------------------------------------------

void HomepageView::bindUser() {
    // The links to the previous user are cut first, so that later changes to that object no longer
    // redraw the labels of the new one. Only connections from that user to this screen are
    // removed.
    if (_boundUser) disconnect(_boundUser, nullptr, this, nullptr);
    User* user = User::CurrentUser();
    _boundUser = user;
    if (user) {
        connect(user, &User::FullNameChanged, this, &HomepageView::showBoundUser);
        connect(user, &User::PresenceChanged, this, &HomepageView::showBoundUser);
    }
    showBoundUser();
}

// Reads the current user afresh instead of using the signal's sender. Without a user both labels
// are emptied, and without a presence only the profile name is, so nothing of an earlier user
// stays on show.
void HomepageView::showBoundUser() {
    const User* user = User::CurrentUser();
    _lblUserFullname->setText(user ? user->FullName() : QString());
    PresenceProfile* presence = user ? user->Presence() : nullptr;
    _lblPresenceName->setText(presence ? presence->Name() : QString());
}

// ---- loading ----------------------------------------------------------------------------------------

void HomepageView::OnSessionCreated() {
    try {
        User* user = User::CurrentUser();
        // A session can exist before the user has an id. Nothing is loaded then, and onUserChanged
        // starts the load once the user arrives.
        if (!user || user->ID().isEmpty()) return;
        if (!_data) return;
        // The favourites the user object already holds are shown first, and loadData then asks the
        // server for fresh ones to replace them.
        _data->setFavouritesItems(user->Favourites());
        configureFavouritesList();
        loadData();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("HomepageView.OnSessionCreated: {0}"), e.what());
    }
}

void HomepageView::loadData() {
    User* user = User::CurrentUser();
    // Without a signed-in user there is nothing to ask for, and the photo, message and sync check
    // are skipped as well.
    if (!user || user->ID().isEmpty()) {
        showFavouritesBusy(false);
        return;
    }
    if (DirectorySummary* favourites = user->FavouritesDirectory()) {
        if (const WCF::Token token = WCF::Instance().GetDirectoryItems(favourites->ID())) {
            // The serial is taken when the request goes out and travels with its reply. If loads 4
            // and 5 overlap and 5 answers first, shownLoad becomes 5 and the reply to 4 is
            // dropped; if 4 answers first, both are shown in turn.
            const qint64 load = ++g_lastLoad;
            // The reply can come after the screen has been destroyed. The QPointer is null by
            // then, so the handlers do nothing instead of touching a dead object.
            QPointer<HomepageView> self(this);
            token->addResponder({[self, load](const platform::net::ResultEvent& e) {
                                     if (self) self->favourites_result(load, e);
                                 },
                                 [self](const platform::net::FaultEvent& e) {
                                     if (self) self->favourites_fault(e);
                                 }});
        }
    }
    loadProfileImage(true);
    loadPresenceInfo();
    checkPresenceSyncStatus();
}

// Turns a reply into two lists: the rows to show, and those that count as the user's favourites.
// The record takes the first and the user object the second, and then the list is set up again.
void HomepageView::favourites_result(qint64 load, const platform::net::ResultEvent& event) {
    User* user = User::CurrentUser();
    if (!_data || !user) return;
    // Loads overlap; the reply of an earlier one never replaces the rows of a later one.
    if (load <= _data->shownLoad) {
        LogHelper::info(QStringLiteral("HomepageView.favourites_result: reply of an earlier load ignored"));
        return;
    }
    std::optional<QList<ContactSummary*>> rows;
    try {
        rows = ContactSummary::VectorFromJSON(event.result);
    } catch (const std::exception& e) {
        // Not JSON at all: nothing changes.
        LogHelper::error(QStringLiteral("HomepageView.favourites_result: unreadable reply - {0}"), e.what());
        return;
    }
    // Noted only after the reply could be read. If load 5 is unreadable, a reply to load 4 that is
    // still on its way can therefore be shown.
    _data->shownLoad = load;
    DirectorySummary* directory = user->FavouritesDirectory();
    const QString directoryId = directory ? directory->ID() : QString();
    QList<ContactSummary*> shown;
    QList<ContactSummary*> favourites;
    // Each device contact is marked against the favourites listed before it (FromDeviceContact
    // reads the user's list), so the list grows row by row as it is rebuilt.
    user->setFavourites({});
    // A reply that parses but holds no list is treated as an empty one, so the screen and the user
    // both end up without favourites. Null entries are passed over.
    for (ContactSummary* row : rows.value_or(QList<ContactSummary*>())) {
        if (!row) continue;
        bool skip = false;
        ContactSummary* listed = isDeviceContact(row) ? deviceContactRow(row, skip) : row;
        // Every row that is not null is shown. A row marked skip is only left out of the user's
        // favourites, and gets no directory id.
        shown.append(listed);
        if (skip) continue;
        listed->setDirectoryID(directoryId);
        favourites.append(listed);
        // The growing list is handed to the user only after a device contact. Other rows wait in
        // the local list until the next device contact or until the loop has ended.
        if (isDeviceContact(listed)) user->setFavourites(favourites);
    }
    _data->setFavouritesItems(shown);
    user->setFavourites(favourites);
    showFavouritesBusy(false);
    configureFavouritesList();
    // Ends the pull-down that may have started this load.
    _pageScroller->Reset();
}

// Gives back the row to show for a device contact: the one received, or a new one built from the
// address book. In the second case the received row is scheduled for deletion, so the caller must
// go on with the returned pointer only. skip becomes true only when the device has no address
// book.
ContactSummary* HomepageView::deviceContactRow(ContactSummary* row, bool& skip) {
    using Book = platform::ane::kit::AddressBook;
    Book& book = Book::Instance();
    if (!book.isSupported()) {
        // No address book on the device: shown as sent, not one of the user's favourites.
        skip = true;
        return row;
    }
    switch (book.authorisationStatus()) {
    case Book::Authorisation::NotDetermined:
    case Book::Authorisation::ShouldExplain:
        // Asked now; a later load reads the entry once access is granted.
        book.requestAccess();
        return row;
    case Book::Authorisation::Granted:
        break;
    default:
        // With any other status the row stays as the server sent it. skip is still false, so it
        // goes on counting as a favourite.
        return row;
    }
    try {
        bool ok = false;
        const int id = row->ID().toInt(&ok);
        // The id must be a whole number: "12" is looked up, while "a12" or an empty id fails. The
        // exceptions are caught below, so one bad entry costs only its own conversion and the rest
        // of the list still loads.
        if (!ok) throw std::runtime_error("not an address-book id");
        const std::optional<platform::ane::kit::AddressBookEntry> entry = book.getContactById(id, true);
        if (!entry) throw std::runtime_error("no such entry");
        ContactSummary* converted = ContactSummary::FromDeviceContact(DeviceAddressBook::fromEntry(*entry));
        // Released only once the replacement exists, because the error path still reads the row's
        // id and returns the row itself.
        row->deleteLater();
        return converted;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Error loading local contact '{0}' - {1}"), row->ID(), e.what());
        return row;
    }
}

// A failed load leaves the rows on screen and the serial in the record as they were. Only the
// pull-down and the busy row are put back.
void HomepageView::favourites_fault(const platform::net::FaultEvent& event) {
    _pageScroller->Reset();
    WCF::HandleError(event);
    showFavouritesBusy(false);
}

// Indicator and row are switched together, so that the row's paddings leave no gap while the
// indicator is hidden.
void HomepageView::showFavouritesBusy(bool shown) {
    _biFavourites->setVisible(shown);
    _busyRow->setVisible(shown);
}

// The box around the label has margins of its own, so it must be switched along with the label or
// an empty strip would remain above the list.
void HomepageView::showNoFavourites(bool shown) {
    _lblNoFavourites->setVisible(shown);
    _lblNoFavourites->setIncludeInLayout(shown);
    _noFavouritesBox->setVisible(shown);
}

// Brings the list in line with the record's rows. It can be called repeatedly, and is called after
// the collection has been filled, by a reply, a new session or an earlier screen.
void HomepageView::configureFavouritesList() {
    showNoFavourites(false);
    platform::ArrayCollection* items = FavouritesItems();
    if (items) {
        items->setSort(platform::ArrayCollection::SortField{QStringLiteral("Name")});
        // Entries that are not contacts, or that have no name, are kept out of the visible list
        // but are not removed from the record.
        items->setFilterFunction([](const QVariant& item) {
            auto* c = qobject_cast<ContactSummary*>(item.value<QObject*>());
            return c && !c->Name().isEmpty();
        });
        items->refresh();
    }
    // The provider is set only when the collection itself is a different object. New contents of
    // the same collection have already been taken up by the refresh above.
    if (_shownItems != items) {
        _shownItems = items;
        _listFavourites->setDataProvider(items);
    }
    // The placeholder gives way to the busy indicator. isVisibleTo asks whether the indicator
    // would show if this screen did, so the answer is also right while the screen itself is
    // hidden.
    if ((!items || items->length() == 0) && !_biFavourites->isVisibleTo(this)) showNoFavourites(true);
    _listHost->setFixedHeight(_listFavourites->contentHeight());
    placeFavourites();
}

void HomepageView::placeFavourites() {
    platform::Scroller* scroller = _pageScroller->scrollContainer();
    platform::Viewport* page = scroller ? scroller->viewport() : nullptr;
    if (!page) return;
    // Only the stretch of the list that the page shows has rows: the list is as high as that
    // stretch and scrolled to it.
    const int top = _listHost->mapTo(page, QPoint(0, 0)).y();
    const int total = _listFavourites->contentHeight();
    // With a page 800 high and a list of 2000 starting at 300, the visible part runs from 0 to
    // 500. Scrolled down by 700, the top is at -400 and the part runs from 400 to 1200. A list
    // wholly above or below the page is clamped to a height of 0.
    const int visibleTop = std::clamp(-top, 0, std::max(0, total));
    const int visibleBottom = std::clamp(page->height() - top, 0, std::max(0, total));
    const int height = std::max(0, visibleBottom - visibleTop);
    _listFavourites->setGeometry(0, visibleTop, _listHost->width(), height);
    // The scroll position equals the offset within the host, so the two cancel out and a row 450
    // down the content is drawn 450 down the host. Changing one without the other would make the
    // rows drift as the page scrolls.
    _listFavourites->setVerticalScrollPosition(visibleTop);
}

void HomepageView::loadProfileImage(bool forceReload) {
    User* user = User::CurrentUser();
    if (!user || user->ID().isEmpty()) return;
    // The icon works from a contact, so a small one is made for the signed-in user. It is a child
    // of this screen and goes with it if nothing replaces it sooner.
    auto* me = new ContactSummary(this);
    me->setID(user->ID());
    me->setType(DirectoryItemTypes::User);
    me->setHasProfileImage(true);
    if (forceReload) _iconProfileImage->invalidateIcon();
    ContactSummary* before = _iconProfileImage->Contact();
    _iconProfileImage->setContact(me);
    // The previous contact is released only after the icon has been given the new one, and only if
    // this screen owns it. A contact with another parent is left alone.
    if (before && before != me && before->parent() == this) before->deleteLater();
}

void HomepageView::loadPresenceInfo() {
    User* user = User::CurrentUser();
    if (!user || !user->Presence()) return;
    const QString message = user->PresenceTemporaryInfo();
    // An empty message shows an invitation to add one, in a secondary style. The invitation is
    // only label text: startEditing fills the box from the user, so it is never offered as the
    // message to edit.
    if (message.isEmpty()) {
        _lblPresenceInfo->setText(text("Profile_AddPersonalMessage"));
        _lblPresenceInfo->setStyleName(QStringLiteral("homePresenceInfo secondaryInfo"));
    } else {
        _lblPresenceInfo->setText(message);
        _lblPresenceInfo->setStyleName(QStringLiteral("homePresenceInfo"));
    }
    // Visibility follows the editing flag, so a presence event that arrives while the user types
    // updates the hidden label and does not close the edit box.
    _lblPresenceInfo->setVisible(!_isPresenceClick);
    _lblPresenceInfo->setIncludeInLayout(!_isPresenceClick);
    _pnlEditPresenceInfo->setVisible(_isPresenceClick);
}

// ---- the personal message ---------------------------------------------------------------------------

void HomepageView::startEditing() {
    User* user = User::CurrentUser();
    if (!user || !user->Presence()) return;
    // The box is filled from the user before it is shown, which discards text left from an earlier
    // edit. Focus comes last, once the panel is visible, because losing that focus is what later
    // saves the text.
    _txtPresenceInfo->setText(user->PresenceTemporaryInfo());
    _isPresenceClick = true;
    _lblPresenceInfo->setVisible(false);
    _lblPresenceInfo->setIncludeInLayout(false);
    _pnlEditPresenceInfo->setVisible(true);
    _txtPresenceInfo->setFocus(Qt::MouseFocusReason);
}

void HomepageView::saveEditedPresenceInfo() {
    // Only the flag is cleared here; the edit panel stays open until loadPresenceInfo next runs. A
    // successful save runs it through editResult, while editFault leaves the box as it is.
    _isPresenceClick = false;
    User* user = User::CurrentUser();
    if (!user || !user->Presence()) return;
    // The current profile id goes along with the text, so saving a message keeps the profile the
    // user has already chosen.
    const WCF::Token token =
        WCF::Instance().SetPresenceProfile(user->Presence()->Id(), _txtPresenceInfo->text(), user->DndMessageNumber());
    if (!token) return;
    QPointer<HomepageView> self(this);
    token->addResponder({[self](const platform::net::ResultEvent&) {
                             if (self) self->editResult(self->_txtPresenceInfo->text());
                         },
                         [self](const platform::net::FaultEvent& e) {
                             if (self) self->editFault(e);
                         }});
}

void HomepageView::editResult(const QString& typed) {
    // The user object is updated first, because loadPresenceInfo reads the message back from it to
    // fill the label.
    if (User* user = User::CurrentUser()) user->setPresenceTemporaryInfo(typed);
    loadPresenceInfo();
}

void HomepageView::editFault(const platform::net::FaultEvent& event) {
    // The typed text stays in its box: focusing it again and leaving it sends it again.
    const auto detail = WCF::GetClientException(event);
    if (Main::exists()) Main::Instance().Alert(text("ErrorX", {detail ? detail->Detail : QString()}));
}

// ---- the sync check ---------------------------------------------------------------------------------

void HomepageView::checkPresenceSyncStatus() {
    // The end of the quiet period is still quiet: with a limit of 5000 nothing is asked at 5000,
    // and the check resumes at 5001.
    if (g_ignoreUntil && platform::Clock::nowMs() <= *g_ignoreUntil) return;
    const WCF::Token token = WCF::Instance().GetIsPresenceProfileInSync();
    if (!token) return;
    QPointer<HomepageView> self(this);
    token->addResponder({[self](const platform::net::ResultEvent& e) {
                             // Only the exact reply "false" raises the question. Any other answer,
                             // a fault, a closed screen or a missing Main leaves the user
                             // undisturbed.
                             if (!self || e.result != QLatin1String("false") || !Main::exists()) return;
                             ConfirmationPopup* popup = Main::Instance().Confirm(
                                 text("PresenceOutOfSyncWarning"),
                                 [self](platform::Event&) {
                                     if (self) self->onConfirmSyncProfile();
                                 },
                                 true, text("ReApply"), text("Ignore"));
                             // Confirm may return no popup. The cancel listener is tied to this
                             // screen through its last argument, and checks again that the screen
                             // is still there.
                             if (popup)
                                 popup->addEventListener(ConfirmationPopup::ON_CANCEL, [self](platform::Event&) {
                                     if (self) self->onCancelSyncProfile();
                                 }, self.data());
                         },
                         {}});
}

// Sends the profile and message held by this client once more. Clearing the quiet period lets the
// next loadData check the result straight away.
void HomepageView::onConfirmSyncProfile() {
    User* user = User::CurrentUser();
    if (user && user->Presence()) WCF::Instance().SetPresenceProfile(user->Presence()->Id(), user->PresenceTemporaryInfo());
    g_ignoreUntil.reset();
}

// Starts the quiet period from the moment of the tap, so each later Ignore counts its full length
// anew.
void HomepageView::onCancelSyncProfile() { g_ignoreUntil = platform::Clock::nowMs() + IGNORE_SYNC_WARNING_MS; }

// ---- events ------------------------------------------------------------------------------------------

void HomepageView::onCommand(platform::Event& event) {
    // The cast is unchecked and relies on COMMAND_EVENT being sent with a ListItemCommandEvent.
    // The item inside is checked, and an event without a contact is ignored.
    auto& command = static_cast<ListItemCommandEvent&>(event);
    auto* contact = qobject_cast<ContactSummary*>(command.ItemData.value<QObject*>());
    if (!contact) return;
    if (command.Command == QLatin1String("call")) {
        contact->Call();
        return;
    }
    const bool add = command.Command == QLatin1String("add");
    // Besides "call", which needs no directory, only "add" and "remove" are acted on. Both need
    // the user's favourites directory and end here without one.
    if (!add && command.Command != QLatin1String("remove")) return;
    User* user = User::CurrentUser();
    DirectorySummary* directory = user ? user->FavouritesDirectory() : nullptr;
    if (!directory) return;
    const WCF::Token token = add ? WCF::Instance().AddToDirectory(directory->ID(), contact)
                                 : WCF::Instance().RemoveFromDirectory(directory->ID(), contact);
    if (!token) return;
    _commandHandlerMade = true;
    QPointer<HomepageView> self(this);
    // The list is not changed ahead of the server. Once the server confirms, a full reload brings
    // the new state, and a failed command leaves the rows as they are.
    token->addResponder({[self](const platform::net::ResultEvent&) {
                             if (self) self->loadData();
                         },
                         {}});
}

void HomepageView::onPagePullDown() {
    // Without a session one is created, and OnSessionCreated then does the loading; with a session
    // the user is refreshed through Main. The pull-down is not closed here but by the favourites
    // reply, its fault or a communication error.
    if (WCF::Instance().SessionID().isEmpty())
        WCF::Instance().CreateSession();
    else if (Main::exists())
        Main::Instance().RefreshUser();
}

// After a communication error the reply that would have closed the pull-down may not come, so it
// is closed here.
void HomepageView::onSessionError() {
    _pageScroller->Reset();
    showFavouritesBusy(false);
}

void HomepageView::onPresenceChanged() { loadPresenceInfo(); }

void HomepageView::onUserChanged() {
    // The quiet period was chosen by the previous user and must not silence a warning meant for
    // the new one.
    g_ignoreUntil.reset();
    // The user (and so the call mode's device) may have come only now, after the activation.
    showCallMode();
    loadData();
}

void HomepageView::showCallMode() {
    User* user = User::CurrentUser();
    // A user without an id counts as not signed in, and the row then shows no value.
    _lblCallFrom->setValue(user && !user->ID().isEmpty() ? user->GetCallModeLabel() : QString());
}

// Ready means enabled in the preferences, initialised, and with a handler that is both connected
// and ready. A softphone switched off in the preferences therefore counts as not ready, and its
// button shows. IsInitialised is tested before Instance() is used.
bool HomepageView::isSoftphoneReady() {
    if (!Preferences::GetCurrentPreferences(QStringLiteral("HomepageView")).IsSoftphoneEnabled) return false;
    if (!Softphone::IsInitialised()) return false;
    ISIPCallHandler* handler = Softphone::Instance().SIPHandler();
    return handler && handler->isConnected() && handler->isReady();
}

void HomepageView::softphoneStateChange() {
    const bool shown = !isSoftphoneReady();
    _btnSoftphone->setVisible(shown);
    // Taken out of the layout as well as hidden, so that no gap is left beside the settings
    // button.
    _btnSoftphone->setIncludeInLayout(shown);
}

// ---- taps --------------------------------------------------------------------------------------------

bool HomepageView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Returning false passes the event on, so the text box still does its own focus-out work after
    // the save has been started.
    if (watched == _txtPresenceInfo && type == QEvent::FocusOut) {
        platform::guarded("HomepageView.txtPresenceInfo_focusOut", [&] { saveEditedPresenceInfo(); });
        return false;
    }
    if ((watched == _listHost && (type == QEvent::Move || type == QEvent::Resize)) ||
        (_pageScroller->scrollContainer() && watched == _pageScroller->scrollContainer()->viewport() && type == QEvent::Resize)) {
        placeFavourites();
        return false;
    }
    // Everything else goes to the base class. From here on the event is known to be a mouse event,
    // which the cast below depends on.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return BaseView::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inside = widget && widget->rect().contains(mouse->position().toPoint());
    // A tap is the lift of the left button while still over the widget. Sliding off before lifting
    // cancels it.
    const bool release = type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && inside;
    // Taps on the message and its edit panel are theirs: the chooser does not open.
    if (watched == _lblPresenceInfo) {
        if (release) platform::guarded("HomepageView.lblPresenceInfo", [&] { startEditing(); });
        // Press and lift are both consumed, even when no tap came of them, so the panel behind
        // does not see half a gesture.
        return true;
    }
    if (watched == _pnlEditPresenceInfo) {
        if (release) {
            // A tap on the edit panel resumes editing. The flag is set again because the save on
            // losing the focus has cleared it, and without it the next presence event would close
            // the box.
            _isPresenceClick = true;
            _txtPresenceInfo->setFocus(Qt::MouseFocusReason);
        }
        return true;
    }
    if (watched == _pnlPresenceSummary) {
        // The panel takes the press, so the lift comes back to it; a finger that moved scrolled.
        if (type == QEvent::MouseButtonPress) {
            // Kept in global coordinates, because the panel itself moves with the page when a
            // finger scrolls it.
            _summaryPressAt = mouse->globalPosition().toPoint();
            return true;
        }
        // The distance is the sum of both axes. With a drag distance of 10, a shift of 4 across
        // and 3 down makes 7 and is still a tap, while 6 and 6 make 12 and count as scrolling.
        const bool moved = (mouse->globalPosition().toPoint() - _summaryPressAt).manhattanLength() > QGuiApplication::styleHints()->startDragDistance();
        if (release && !moved) platform::guarded("HomepageView.presenceSummary_onClick", [&] { presenceSummary_onClick(); });
        return true;
    }
    return BaseView::eventFilter(watched, event);
}

void HomepageView::presenceSummary_onClick() {
    if (Main::exists()) Main::Instance().LoadView(platform::ViewClass::of<ChooseProfile>(), QVariant(), 1);
}

void HomepageView::settings_click() { Main::Instance().LoadView(platform::ViewClass::of<SettingsView>(), QVariant(), 1); }

void HomepageView::search_click() { Main::Instance().LoadView(platform::ViewClass::of<SearchResultsView>(), QVariant(), 0); }

void HomepageView::dialpad_click() { Main::Instance().showDialerView(QVariant(), Main::Instance().tabHomepage()); }

void HomepageView::softphoneSettings_click() {
    Main::Instance().LoadView(platform::ViewClass::of<SoftphoneSettingsView>(), QVariant(), 1);
}

void HomepageView::callSettings_click() {
    // The call-mode screen edits the live preferences; it is handed them as the dial pad hands them.
    const Preferences& live = Preferences::GetCurrentPreferences(QStringLiteral("HomepageView"));
    Main::Instance().LoadView(platform::ViewClass::of<CallSettings>(), QVariant::fromValue(live), 1);
}
