#include "views/LoadingPage.h"

#include "Main.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/ResourceManager.h"

#include <QPainter>

LoadingPage::LoadingPage() {
    setObjectName(QStringLiteral("LoadingPage"));
    setActionBarVisible(false);
    setTabBarVisible(false);
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) {
        _timer = platform::Timer::singleShot(SPLASH_TIMEOUT_MILLISECONDS, this, [] {
            try {
                if (Main::exists() && !Main::Instance().callScreenLoaded) Main::Instance().showHomepageTab();
            } catch (const std::exception& e) {
                LogHelper::error(QStringLiteral("LoadingPage.onTimer: exception {0}"), e.what());
            }
        });
    }, this);
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [this](platform::Event&) {
        if (_timer) _timer->stop();
    }, this);
}

void LoadingPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(QRgb(Main::BACKGROUND_COLOR)));
    QFont f = font();
    f.setPixelSize(platform::DesignMetrics::px(56));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("AppName")));
}
