#pragma once

#include "views/BaseView.h"

// Finds contacts by a text in the server's directories and the phone's address book.
class SearchResultsView : public BaseView {
    Q_OBJECT
public:
    SearchResultsView();
};
