#pragma once

#include "views/BaseView.h"

// The user's server-side preferences, outside numbers and photo.
class Profile : public BaseView {
    Q_OBJECT
public:
    Profile();
};
