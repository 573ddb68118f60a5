#include "ShellFixture.h"

#include "platform/ui/ButtonBarButton.h"
#include "skins/CustomTabBarHorizontalLayout.h"
#include "skins/TabBarButtonSkinBase.h"
#include "skins/TabbedViewNavigatorTabBarSkin.h"
#include "views/CallHistoryView.h"
#include "views/ChatListView.h"
#include "views/ContactsView.h"
#include "views/HomepageView.h"
#include "views/LoadingPage.h"
#include "views/NotificationIcon.h"
#include "views/SoftphoneCallView.h"

using platform::ViewClass;

namespace {

class TabsTest : public ShellFixture {};


} // namespace
