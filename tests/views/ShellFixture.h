#pragma once

#include "Main.h"
#include "User.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/Stage.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "views/NotificationViewNavigator.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The application on the offscreen platform at scale 1, its first screen shown, with the
// neighbours of the tabs recorded instead of called.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_unique<Main>();
        main->neighbours().promptCallVoicemail = [this] { ++voicemailPrompts; };
        main->neighbours().updateUserNotifications = [this] { ++counterRefreshes; };
        main->show();
        // Focus goes to the active window only, as on the phone.
        QApplication::setActiveWindow(main->window());
        settle();
    }
    void TearDown() override {
        main.reset();
        User::clearUser();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets what is deferred to the next turn run, deleted widgets included.
    static void settle() {
        platform::Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Clock::settle();
    }
    // Moves the virtual clock on, then settles.
    static void advance(qint64 ms) {
        platform::Clock::advance(ms);
        settle();
    }

    platform::TabbedViewNavigator* tabbed() const { return main->tabbedNavigator(); }
    platform::View* active() const { return tabbed()->activeView(); }
    int selected() const { return tabbed()->selectedIndex(); }
    template <class T>
    bool activeIs() const {
        return platform::ViewClass::of<T>().matches(active());
    }
    template <class T>
    static bool topIs(const platform::ViewNavigator* tab) {
        return platform::ViewClass::of<T>().includes(tab->topViewClass());
    }

    std::unique_ptr<Main> main;
    int voicemailPrompts = 0;
    int counterRefreshes = 0;
};
