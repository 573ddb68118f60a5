#pragma once

#include "util/ListItem.h"
#include "views/BaseView.h"

#include <QList>

namespace platform {
class ArrayCollection;
class List;
} // namespace platform

// How calls are placed: one row per dialling mode the user's numbers allow (the phone's own
// dialler, a call-back to each mobile number, the desk phone, the softphone while it is on, and
// asking every time), the current one ticked. A tap makes the chosen mode current in the live
// preferences, stores it and closes the screen; Back changes nothing. The rows are built once.
class CallSettings : public BaseView {
    Q_OBJECT
public:
    static constexpr int ALERT_MILLISECONDS = 5000;

    CallSettings();

    const QList<ListItem>& listOptions() const { return _options; }
    platform::List* list() const { return _list; }

    // The user's pick of row index.
    void onSelectionChanged(int index);

private:
    void onCreationComplete();
    void buildOptions();

    QList<ListItem> _options;
    platform::List* _list;
    platform::ArrayCollection* _items;
};
