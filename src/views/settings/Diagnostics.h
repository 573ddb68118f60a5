#pragma once

#include "views/BaseView.h"

// The account's diagnostics flag, the log size, and the logs viewed, cleared and sent.
class Diagnostics : public BaseView {
    Q_OBJECT
public:
    Diagnostics();
};
