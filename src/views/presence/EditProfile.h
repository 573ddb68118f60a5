#pragma once

#include "views/BaseView.h"

// Creates, changes and deletes one of the user's presence profiles.
class EditProfile : public BaseView {
    Q_OBJECT
public:
    EditProfile();
};
