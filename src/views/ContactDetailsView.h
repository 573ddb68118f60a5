#pragma once

#include "views/BaseView.h"

// The contact card: one contact's numbers, recent calls and the actions on it.
class ContactDetailsView : public BaseView {
    Q_OBJECT
public:
    ContactDetailsView();
};
