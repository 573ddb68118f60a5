#pragma once

#include "views/BaseView.h"

// The contact list, the first screen of the contacts tab.
class ContactsView : public BaseView {
    Q_OBJECT
public:
    ContactsView();

};
