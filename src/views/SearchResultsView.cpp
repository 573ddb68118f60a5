/*
 * Runs the contact search screen, from typed text to a list of contacts that can be called or
 * marked as favourites. An edit restarts a pause timer; when it runs out, startSearch puts the
 * text into the model, asks the server and remembers the model's search generation. The reply is
 * used only while that generation still holds; its contacts go into the model, whose collection
 * the list shows. The message label and the list share one column, so the label's height decides
 * which of them is seen. The model outlives a visit by being stored as the view's data on
 * deactivation and picked up from there on activation.
 */
#include "views/SearchResultsView.h"

#include "Main.h"
#include "User.h"
#include "WCF.h"
#include "components/ListItemCommandEvent.h"
#include "dto/ContactSummary.h"
#include "dto/DirectorySummary.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/ViewNavigator.h"
#include "viewModels/SearchViewData.h"
#include "views/ContactDetailsView.h"

#include <QLineEdit>
#include <QSet>
#include <exception>

using platform::DesignMetrics;

namespace {
// Looks a key up in the "resources" bundle. Keys are read as Latin-1, so they should be plain
// ASCII.
QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}
} // namespace

// Builds the title row and the column of message over list, then hooks up activation. There is no
// model yet: onActivate brings it, so the methods that can run earlier test _model or
// _searchesEnabled first. The timer has a repeat count of 1, so one start leads to one search at
// most.
SearchResultsView::SearchResultsView()
    : _pause(new platform::Timer(SEARCH_DELAY_MS, 1, this)),
      _txtSearch(new QLineEdit),
      _btnCancel(new platform::Button(resource("Cancel"))),
      _listResults(new platform::List),
      _lblSearchMessage(new platform::Label) {
    setObjectName(QStringLiteral("SearchResultsView"));
    setTitle(resource("Search"));
    connect(_pause, &platform::Timer::timerComplete, this, [this] { startSearch(); });

    // The search box and Cancel take the whole title area.
    auto* titleArea = new QWidget;
    titleArea->setObjectName(QStringLiteral("searchTitle"));
    auto* titleRow = new platform::HorizontalLayout(titleArea);
    titleRow->setPaddings(DesignMetrics::px(16), DesignMetrics::px(14), DesignMetrics::px(8), DesignMetrics::px(14));
    titleRow->setGap(DesignMetrics::px(12));
    titleRow->setCrossAlign(platform::BoxLayout::Align::Center);
    _txtSearch->setObjectName(QStringLiteral("txtSearch"));
    _txtSearch->setPlaceholderText(resource("Search"));
    _txtSearch->setClearButtonEnabled(true);
    _txtSearch->setFixedHeight(DesignMetrics::px(70));
    _txtSearch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _txtSearch->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: %1px; padding: 0 %2px;"
                                             " background: #FFFFFF; color: #1F2A36; font-size: %3px; }")
                                  .arg(DesignMetrics::px(12)).arg(DesignMetrics::px(18)).arg(DesignMetrics::px(30)));
    // Qt emits textEdited for the user's edits but not for setText. With textChanged, restoring
    // the text in onActivate would count as typing.
    connect(_txtSearch, &QLineEdit::textEdited, this, [this] { onTextEdited(); });
    titleRow->addWidget(_txtSearch);
    _btnCancel->setObjectName(QStringLiteral("btnCancel"));
    _btnCancel->setStyleName(QStringLiteral("actionBarButton"));
    _btnCancel->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) { Main::Instance().PopViewFromActiveTab(0); }, this);
    titleRow->addWidget(_btnCancel);
    setTitleContent(titleArea);

    _lblSearchMessage->setObjectName(QStringLiteral("lblSearchMessage"));
    _lblSearchMessage->setStyleName(QStringLiteral("searchMessage"));
    _lblSearchMessage->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    _lblSearchMessage->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("middle"));
    _lblSearchMessage->setPercentWidth(100);
    // Height 0 hides the message and leaves the column to the list; showMessage and hideMessage
    // only switch this height.
    _lblSearchMessage->setFixedHeight(0);
    contentLayout()->addWidget(_lblSearchMessage);

    _listResults->setObjectName(QStringLiteral("listResults"));
    _listResults->setPercentWidth(100);
    _listResults->setPercentHeight(100);
    _listResults->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _listResults->setLabelField(QStringLiteral("Name"));
    contentLayout()->addWidget(_listResults);

    addEventListener(platform::View::VIEW_ACTIVATE, [this](platform::Event&) { onActivate(); }, this);
    addEventListener(platform::View::VIEW_DEACTIVATE, [this](platform::Event&) { onDeactivate(); }, this);
}

SearchResultsView::~SearchResultsView() = default;

// True from an edit until the pause ends or is stopped. A request already on its way to the server
// does not count.
bool SearchResultsView::searchPending() const { return _pause->running(); }

// Takes the model from the navigation data if there is one, else starts with an empty one, and
// brings list, text, scroll position and focus in line with it.
void SearchResultsView::onActivate() {
    try {
        // A view activated a second time must not add the listener again, or one tap on a row's
        // command would run it twice.
        if (!_commandsAttached) {
            _listResults->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [this](platform::Event& e) { onCommand(e); }, this);
            _commandsAttached = true;
        }
        const bool returning = data().value<QSharedPointer<SearchViewData>>() != nullptr;
        _model = returning ? data().value<QSharedPointer<SearchViewData>>() : QSharedPointer<SearchViewData>(new SearchViewData);
        // The list gets its provider only here, so later searches show only as changes to this
        // same collection.
        _listResults->setDataProvider(_model->searchResults());
        if (returning) {
            if (_model->searchResults()->length() > 0) hideMessage();
            // The offset is put back after this handler has returned, because the list was given
            // its rows only just now. The model is tested again since the call runs later.
            platform::callLater(this, [this] {
                if (_model) _listResults->dataGroup()->setVerticalScrollPosition(_model->scrollY());
            });
        }
        // Set by the screen, not typed: no search starts from it.
        _txtSearch->setText(_model->searchText());
        // The entry gets the focus on a first visit, and on a return unless a popped view handed
        // back an object. In that last case the user comes back to the results, and the entry
        // leaves them the focus.
        const bool fromPop = navigator() && !navigator()->poppedViewReturnedObject().isNull();
        if (!returning || !fromPop) _txtSearch->setFocus(Qt::OtherFocusReason);
        // Set last, so typing starts no search if something above has thrown.
        _searchesEnabled = true;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SearchResultsView.onActivate: exception - {0}"), e.what());
    }
}

// Stops the pause so that no search starts from a screen that was left. Text typed within that
// pause is not kept: the model holds the text of the last search started, which is the one its
// results belong to.
void SearchResultsView::onDeactivate() {
    _pause->stop();
    if (!_model) return;
    // A hidden list's position would say nothing, so the model then keeps the one it had.
    if (_listResults->isVisible()) _model->setScrollY(int(_listResults->dataGroup()->verticalScrollPosition()));
    // The shared pointer in the data keeps the model alive beyond this view and is what onActivate
    // looks for.
    setData(QVariant::fromValue(_model));
}

// Each edit starts the wait from zero. With edits at 0, 300 and 600 ms, the one search starts at
// 1100 ms.
void SearchResultsView::onTextEdited() {
    if (!_searchesEnabled) return;
    _pause->reset();
    _pause->start();
}

void SearchResultsView::startSearch() {
    if (!_model) return;
    try {
        _model->setSearchText(_txtSearch->text());
        // Runs for an empty text too, so clearing the entry also ends the former search's results.
        _model->startNewResults();
        if (_model->searchText().isEmpty()) {
            // The message covers the list with what it last said; nothing is sent.
            _lblSearchMessage->setFixedHeight(DesignMetrics::px(clientAreaHeight()));
            return;
        }
        showMessage(resource("Searching"));
        // Read after startNewResults, so that the number belongs to this search. The responder
        // holds it by value and hands it back with the reply for comparison.
        const int generation = _model->searchGeneration();
        if (const WCF::Token token = WCF::Instance().SearchContacts(_model->searchText())) {
            // The reply may come after the view is deleted; the QPointer is null by then and the
            // reply is dropped.
            QPointer<SearchResultsView> self(this);
            token->addResponder({[self, generation](const platform::net::ResultEvent& e) { if (self) self->onServerReply(e, generation); },
                                 [](const platform::net::FaultEvent& f) { WCF::HandleError(f); }});
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SearchResultsView.startSearch: exception - {0}"), e.what());
    }
}

void SearchResultsView::onServerReply(const platform::net::ResultEvent& event, int generation) {
    // A reply to an earlier text would put results under a text they do not belong to.
    if (!_model || generation != _model->searchGeneration()) return;
    if (event.result.isEmpty()) return;
    try {
        const std::optional<QVariantList> entries = ContactSummary::ArrayFromJSON(event.result);
        QVariantList contacts;
        // The ids are gathered once, so that each entry needs one hash lookup instead of a walk
        // through the favourites. With no user the set is empty and nothing is marked.
        QSet<QString> favouriteIds;
        if (const User* user = User::CurrentUser())
            for (const ContactSummary* f : user->Favourites())
                if (f) favouriteIds.insert(f->ID());
        for (const QVariant& v : entries.value_or(QVariantList())) {
            auto* c = v.value<ContactSummary*>();
            if (!c) continue;
            // Only ever sets the mark; an entry that is not among the favourites stays as it was
            // read.
            if (favouriteIds.contains(c->ID())) c->setIsInFavourites(true);
            contacts.append(v);
        }
        // Called with an empty list too: what counts afterwards is the number of results in the
        // model, not the number the server sent.
        _model->addResults(contacts, 0);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SearchResultsView.onServerReply: exception - {0}"), e.what());
    }
    // Stands outside the try, so a reply that could not be read also replaces the "Searching"
    // text.
    checkAndSortResults();
}

// Chooses between list and message by the number of results. The order of the results is not
// touched here.
void SearchResultsView::checkAndSortResults() {
    if (!_model) return;
    if (_model->searchResults()->length() == 0) showMessage(resource("NoResults"));
    else hideMessage();
}

// Gives the label the whole client area, which leaves no room for the list under it.
void SearchResultsView::showMessage(const QString& text) {
    _lblSearchMessage->setText(text);
    _lblSearchMessage->setFixedHeight(DesignMetrics::px(clientAreaHeight()));
}

// The text stays in the label; startSearch shows it again when the entry is emptied.
void SearchResultsView::hideMessage() { _lblSearchMessage->setFixedHeight(0); }

// Carries out a row's "call", "add" or "remove" command and ignores others. Adding and removing go
// to the server first; the row and the user's favourites change only when it has answered, so a
// fault leaves nothing to undo.
void SearchResultsView::onCommand(platform::Event& event) {
    auto* command = dynamic_cast<ListItemCommandEvent*>(&event);
    if (!command) return;
    auto* contact = command->ItemData.value<ContactSummary*>();
    if (!contact) return;
    try {
        if (command->Command == QLatin1String("call")) {
            contact->Call();
            return;
        }
        const bool add = command->Command == QLatin1String("add");
        if (!add && command->Command != QLatin1String("remove")) return;
        User* user = User::CurrentUser();
        DirectorySummary* favourites = user ? user->FavouritesDirectory() : nullptr;
        if (!favourites) return;
        WCF& wcf = WCF::Instance();
        const WCF::Token token = add ? wcf.AddToDirectory(favourites->ID(), contact) : wcf.RemoveFromDirectory(favourites->ID(), contact);
        if (!token) return;
        // The id is copied because the reply comes later, when a new search may have replaced the
        // contact. The responder finds the row again by this id.
        const QString id = contact->ID();
        QPointer<SearchResultsView> self(this);
        token->addResponder({[self, id, add](const platform::net::ResultEvent&) {
                                 if (!self || !self->_model) return;
                                 // The row that answers is the last result with that id, if the
                                 // results still hold one.
                                 const QVariantList results = self->_model->searchResults()->source();
                                 ContactSummary* row = nullptr;
                                 for (const QVariant& r : results)
                                     if (auto* c = r.value<ContactSummary*>(); c && c->ID() == id) row = c;
                                 // Asked for again, since the current user may have changed while
                                 // the request was under way.
                                 User* current = User::CurrentUser();
                                 if (!row || !current) return;
                                 row->setIsInFavourites(add);
                                 // A copy of the list is changed and then handed back through
                                 // setFavourites as a whole.
                                 QList<ContactSummary*> favourites = current->Favourites();
                                 if (add) {
                                     // The user's list owns its entries: it gets its own.
                                     favourites.append(ContactDetailsView::copyContact(row));
                                 } else {
                                     for (qsizetype i = 0; i < favourites.size(); ++i)
                                         if (favourites.at(i) && favourites.at(i)->ID() == id) {
                                             favourites.removeAt(i);
                                             // Stops at the first match; the list has changed
                                             // under the index by then.
                                             break;
                                         }
                                 }
                                 current->setFavourites(favourites);
                             },
                             [](const platform::net::FaultEvent&) {}});
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SearchResultsView.onCommand: exception - {0}"), e.what());
    }
}
