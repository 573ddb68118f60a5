#pragma once

#include "platform/ui/View.h"

// The contact list, the first screen of the contacts tab.
class ContactsView : public platform::View {
    Q_OBJECT
public:
    ContactsView();

};
