#pragma once

#include "views/BaseView.h"

// The call history, the first screen of the history tab.
class CallHistoryView : public BaseView {
    Q_OBJECT
public:
    CallHistoryView();

    // Leaving the history marks what it shows as seen: the missed calls are cleared, and so is
    // the tab's badge.
    void willDeactivate();
};
