#pragma once

#include "Preferences.h"
#include "views/BaseView.h"

#include <QVariantList>

namespace platform {
class ArrayCollection;
class List;
} // namespace platform

// How calls are placed: one row per dialling mode the user can take (each call-back number of
// their own, the desk phone, the softphone when it is enabled), the current one ticked. The screen
// edits the copy of the preferences it is given as data; a choice sets the mode (and the call-back
// number's kind) in the copy, makes the copy current, stores it and closes the screen. Leaving
// with Back changes nothing.
class CallSettings : public BaseView {
    Q_OBJECT
public:
    CallSettings();

    // The modes offered, in order: DiallingModes values, with the destination type for call-backs.
    struct Choice {
        QString label;
        int mode;
        QString destinationType;
    };
    const QList<Choice>& choices() const { return _choices; }
    platform::List* list() const { return _list; }
    const Preferences& edited() const { return _prefs; }

    void choose(int index);

private:
    void onCreationComplete();
    void buildChoices();

    Preferences _prefs;
    QList<Choice> _choices;
    platform::List* _list;
    platform::ArrayCollection* _items;
};
