/*
 * Shows two rows with the values "1" and "0" and writes the one tapped into a status setting that
 * the subclass picks from the profile. loadProfileSetting reads the setting into _selectionID and
 * ticks the row of the same value; choose goes the other way, from the row's value to the setting,
 * and then closes the screen. Both fetch the setting afresh through setting(), so no pointer to it
 * is kept.
 */
#include "views/presence/StatusOptionsView.h"

#include "Main.h"
#include "dto/presence/PresenceProfile.h"
#include "enums/ViewTransitionTypes.h"
#include "logging/LogHelper.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/List.h"
#include "platform/ui/VerticalLayout.h"
#include "util/ListItem.h"

#include <exception>

StatusOptionsView::StatusOptionsView(const char* availableKey, const char* unavailableKey)
    : _availableKey(availableKey), _unavailableKey(unavailableKey), _itemList(new platform::ArrayCollection(this)),
      _list(makeList("listUcd", "Text", _itemList)) {
    // The ticked row is a choice too: it turns the setting on as shown.
    _list->addEventListener(platform::ItemClickEvent::ITEM_CLICK, [this](platform::Event& e) {
        choose(static_cast<platform::ItemClickEvent&>(e).index());
    }, this);
    contentLayout()->addWidget(_list);
}

void StatusOptionsView::loadProfileSetting() {
    StatusPresenceSetting* s = setting(profileObject());
    _selectionID = -1;
    // A setting that is not enabled leaves -1, which matches neither row's value, so no row is
    // ticked.
    if (s->Enabled()) _selectionID = s->Available() ? 1 : 0;
    const QVariantList rows{QVariant::fromValue(ListItem(text(_availableKey), QStringLiteral("1"))),
                            QVariant::fromValue(ListItem(text(_unavailableKey), QStringLiteral("0")))};
    _itemList->setSource(rows);
    int selected = -1;
    for (int i = 0; i < rows.size() && selected < 0; ++i)
        if (rows.at(i).value<ListItem>().Value == QString::number(_selectionID)) selected = i;
    _list->setSelectedIndex(selected);
}

void StatusOptionsView::choose(int index) {
    try {
        PresenceProfile* profile = profileObject();
        if (!profile || index < 0 || index >= _itemList->length()) return;
        _selectionID = _itemList->getItemAt(index).value<ListItem>().Value.toInt();
        StatusPresenceSetting* s = setting(profile);
        // Enabled goes on for either row: the second gives Enabled true and Available false, which
        // loads again as 0, not as -1.
        s->setEnabled(true);
        s->setAvailable(_selectionID == 1);
        Main::Instance().PopViewFromActiveTab(ViewTransitionTypes::SlideVertically);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("{0}.choose: exception {1}"), objectName(), e.what());
    }
}
