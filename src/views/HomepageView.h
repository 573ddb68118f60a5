#pragma once

#include "views/BaseView.h"

namespace platform {
class Label;
}

// The homepage, the first screen of the homepage tab (the user's presence, favourites and call
// mode). While it is on the stage it hears "UserChanged" on Main, unless another screen already
// does, and shows the user again on it.
class HomepageView : public BaseView {
    Q_OBJECT
public:
    HomepageView();

    // How often the user was shown again after a "UserChanged".
    int userReloads() const { return _userReloads; }

private:
    void onUserChanged();

    platform::Label* _label;
    int _userReloads = 0;
};
