/*
 * Offers the server's do-not-disturb messages plus two fixed rows, ask each time and off, and
 * writes the choice into the profile being edited. loadProfileSetting turns the setting into one
 * number, buildList ticks the row with that number, and choose turns a tapped row back into the
 * setting's fields. If the messages are not there yet, the list is built when the reply arrives.
 */
#include "views/presence/DndOptionsView.h"

#include "Main.h"
#include "ServerSettings.h"
#include "WCF.h"
#include "dto/presence/DndMessage.h"
#include "dto/presence/PresenceProfile.h"
#include "enums/ViewTransitionTypes.h"
#include "logging/LogHelper.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/List.h"
#include "platform/ui/VerticalLayout.h"

#include <QPointer>
#include <exception>

namespace {
constexpr int ASK_EACH_TIME = 0;
constexpr int OFF = -1;
constexpr int ALERT_MILLISECONDS = 5000;
} // namespace

DndOptionsView::DndOptionsView()
    : _dndMessageList(new platform::ArrayCollection(this)), _listDnd(makeList("listDnd", "Name", _dndMessageList)) {
    setObjectName(QStringLiteral("DndOptionsView"));
    setTitle(text("Presence_ChooseDnd"));
    // The ticked row is a choice too: it turns the setting on as shown.
    _listDnd->addEventListener(platform::ItemClickEvent::ITEM_CLICK, [this](platform::Event& e) {
        choose(static_cast<platform::ItemClickEvent&>(e).index());
    }, this);
    contentLayout()->addWidget(_listDnd);
}

void DndOptionsView::loadProfileSetting() {
    DndPresenceSetting* dnd = profileObject()->DndSetting();
    // The setting is reduced to a row number: not enabled gives -1, enabled with a prompt gives 0,
    // and enabled with message 3 and no prompt gives 3.
    _messageID = OFF;
    if (dnd->Enabled()) _messageID = dnd->Prompt() ? ASK_EACH_TIME : dnd->MessageNo();
    if (ServerSettings::Instance().HasDndMessages())
        buildList();
    else
        RequestDndMessages([self = QPointer<DndOptionsView>(this)] {
            if (self) self->buildList();
        });
}

void DndOptionsView::RequestDndMessages(std::function<void()> onLoaded) {
    const WCF::Token token = WCF::Instance().GetDndMessageList();
    // onLoaded does not run without a token, nor when ReadDndMessages reports false.
    if (!token) return;
    token->addResponder({[onLoaded](const platform::net::ResultEvent& e) {
                             try {
                                 if (ServerSettings::Instance().ReadDndMessages(e.result) && onLoaded) onLoaded();
                             } catch (const std::exception& ex) {
                                 LogHelper::error(QStringLiteral("DndOptionsView.dnd_resultHandler: exception {0}"), ex.what());
                             }
                         },
                         [](const platform::net::FaultEvent&) {
                             Main::Instance().Alert(text("Presence_UnableToLoadDND"), ALERT_MILLISECONDS);
                         }});
}

void DndOptionsView::buildList() {
    // Copies: the rows belong to this screen, the server's list stays as it is.
    QVariantList rows;
    for (DndMessage* m : ServerSettings::Instance().DndMessages())
        if (m) rows.append(QVariant::fromValue(new DndMessage(m->Number(), m->Name(), this)));
    rows.append(QVariant::fromValue(new DndMessage(ASK_EACH_TIME, text("AskMeEveryTime"), this)));
    rows.append(QVariant::fromValue(new DndMessage(OFF, text("Off"), this)));
    // The old rows are released here, while source() still returns them.
    for (const QVariant& old : _dndMessageList->source())
        if (QObject* o = old.value<QObject*>()) o->deleteLater();
    _dndMessageList->setSource(rows);
    int selected = -1;
    // The first match wins. Messages 1 and 3 make rows 1, 3, 0, -1, so number 0 selects index 2;
    // an unknown number leaves -1, no selection.
    for (int i = 0; i < rows.size() && selected < 0; ++i)
        if (qobject_cast<DndMessage*>(rows.at(i).value<QObject*>())->Number() == _messageID) selected = i;
    _listDnd->setSelectedIndex(selected);
}

void DndOptionsView::choose(int index) {
    try {
        PresenceProfile* profile = profileObject();
        auto* row = qobject_cast<DndMessage*>(_dndMessageList->getItemAt(index).value<QObject*>());
        if (!profile || !row) return;
        _messageID = row->Number();
        DndPresenceSetting* dnd = profile->DndSetting();
        dnd->setEnabled(true);
        // One number sets three fields: 3 gives on without a prompt, 0 gives on with a prompt, -1
        // gives off without a prompt.
        dnd->setMessageNo(_messageID);
        dnd->setState(_messageID != OFF);
        dnd->setPrompt(_messageID == ASK_EACH_TIME);
        Main::Instance().PopViewFromActiveTab(ViewTransitionTypes::SlideVertically);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("DndOptionsView.choose: exception {0}"), e.what());
    }
}
