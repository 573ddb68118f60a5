/*
 * Carries a profile through the life of an option screen. Each activation reads it out of the
 * screen's data and then lets the derived screen load its controls; when the screen is asked for
 * its return object, the derived screen may make a last write before the same object goes back.
 * The profile is only watched through a QPointer, so it reads as null once it has been deleted.
 */
#include "views/presence/PresenceOptionView.h"

#include "Main.h"
#include "components/BackButton.h"
#include "components/ListItemRenderer.h"
#include "dto/presence/PresenceProfile.h"
#include "enums/ViewTransitionTypes.h"
#include "logging/LogHelper.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"

#include <exception>

PresenceOptionView::PresenceOptionView() : _btnBack(new BackButton) {
    setTabBarVisible(false);
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { Back(); }, this);
    setNavigationContent({_btnBack});
    addEventListener(View::VIEW_ACTIVATE, [this](platform::Event&) {
        try {
            // Has to come before loadProfileSetting, which may then take profileObject() as
            // non-null.
            readData();
            if (!_profileObject) {
                LogHelper::error(QStringLiteral("{0}: opened without a presence profile"), objectName());
                return;
            }
            loadProfileSetting();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("{0}.loadProfileSetting: exception {1}"), objectName(), e.what());
        }
    }, this);
}

QString PresenceOptionView::text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

void PresenceOptionView::Back() { Main::Instance().PopViewFromActiveTab(ViewTransitionTypes::None); }

void PresenceOptionView::readData() {
    const QVariant d = data();
    // The flag is tested first so that data of another kind gives null; the cast then turns away a
    // QObject of another class.
    _profileObject = d.metaType().flags().testFlag(QMetaType::PointerToQObject)
                         ? qobject_cast<PresenceProfile*>(d.value<QObject*>())
                         : nullptr;
}

QVariant PresenceOptionView::createReturnObject() {
    // Covers a return object asked for before any activation has read the data.
    if (!_profileObject) readData();
    if (_profileObject) {
        try {
            beforeReturn();
        } catch (const std::exception& e) {
            // An exception in beforeReturn is only logged, so the profile still goes back with
            // whatever had been changed by then.
            LogHelper::error(QStringLiteral("{0}.createReturnObject: exception {1}"), objectName(), e.what());
        }
    }
    // Without a profile this is a variant holding a null pointer, which the receiver has to check
    // for.
    return QVariant::fromValue(_profileObject.data());
}

platform::List* PresenceOptionView::makeList(const char* name, const char* labelField, platform::ArrayCollection* rows) {
    auto* list = new platform::List;
    list->setObjectName(QString::fromLatin1(name));
    list->setStyleName(QStringLiteral("listRow"));
    list->setItemRenderer([] { return new ListItemRenderer; });
    list->setLabelField(QString::fromLatin1(labelField));
    list->setDataProvider(rows);
    list->setPercentWidth(100);
    list->setPercentHeight(100);
    return list;
}
