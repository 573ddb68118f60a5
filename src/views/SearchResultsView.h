#pragma once

#include "views/BaseView.h"

#include <QSharedPointer>

class QLineEdit;
class SearchViewData;

namespace platform {
class Button;
class Label;
class List;
class Timer;
namespace net {
struct FaultEvent;
struct ResultEvent;
} // namespace net
} // namespace platform

// Finds contacts by a text in the server's directories and in the phone's address book: 500 ms
// after the user stops typing, one server search for at most 100 entries, and the address-book
// entries whose name holds the text after them. Its view model comes back as its navigation data
// each time its navigator makes it anew, with no new search.
class SearchResultsView : public BaseView {
    Q_OBJECT
public:
    static constexpr int SEARCH_DELAY_MS = 500;

    SearchResultsView();
    ~SearchResultsView() override;

    SearchViewData* viewModel() const { return _model.data(); }
    QLineEdit* txtSearch() const { return _txtSearch; }
    platform::Button* btnCancel() const { return _btnCancel; }
    platform::List* listResults() const { return _listResults; }
    platform::Label* lblSearchMessage() const { return _lblSearchMessage; }
    bool searchPending() const;

private:
    void onActivate();
    void onDeactivate();
    void onTextEdited();
    void startSearch();
    void onServerReply(const platform::net::ResultEvent& event, int generation);
    void checkAndSortResults();
    void showMessage(const QString& text);
    void hideMessage();
    void onCommand(platform::Event& event);

    QSharedPointer<SearchViewData> _model;
    bool _searchesEnabled = false;
    bool _commandsAttached = false;
    platform::Timer* _pause;
    QLineEdit* _txtSearch;
    platform::Button* _btnCancel;
    platform::List* _listResults;
    platform::Label* _lblSearchMessage;
};
