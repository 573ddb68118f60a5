#pragma once

#include "platform/ui/View.h"

// The homepage, the first screen of the homepage tab (the user's presence, favourites and call mode).
class HomepageView : public platform::View {
    Q_OBJECT
public:
    HomepageView();

};
