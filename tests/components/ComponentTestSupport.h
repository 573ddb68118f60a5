#pragma once

#include "platform/runtime/Clock.h"
#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewClass.h"
#include "support/RecordingShell.h"

#include <QCoreApplication>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << '}';
}

namespace components_test {

// Main where the widgets reach it: the recording shell, plus the screen that the tabbed
// navigator would show.
class ShellWithScreen : public support::RecordingShell {
public:
    platform::View* activeView() const override { return screen; }
    platform::View* screen = nullptr;
};

// A phone-sized stage showing a navigator with a first screen and an edit screen over it; the
// shell reports the edit screen as the active one.
class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ViewNavigator::setTransitionsEnabled(false);
        stage = std::make_unique<platform::Stage>();
        nav = new platform::ViewNavigator;
        stage->setContent(nav);
        stage->show();
        nav->setFirstView(platform::ViewClass::of<platform::View>());
        nextTurn();
        nav->pushView(platform::ViewClass::of<platform::View>());
        nextTurn();
        shell.screen = nav->activeView();
    }
    void TearDown() override {
        // Popups still open go before their stage does.
        for (platform::PopUp* popUp : stage->popUps()) delete popUp;
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::ViewNavigator::setTransitionsEnabled(true);
    }
    static void nextTurn() {
        platform::Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void tap(QWidget* widget, QPoint at = QPoint()) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    }

    ShellWithScreen shell;
    std::unique_ptr<platform::Stage> stage;
    platform::ViewNavigator* nav = nullptr;
};

} // namespace components_test
