/*
 * Shows a launch picture sized from the physical screen and starts a one-shot timer that leads to
 * the homepage tab. The picture is chosen once, when creation completes, but placed again on every
 * display list update, because its offset depends on the page's current height.
 */
#include "views/LoadingPage.h"

#include "Main.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Capabilities.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "views/SplashScreen.h"

using platform::DesignMetrics;

LoadingPage::LoadingPage() : _image(new platform::BitmapImage(this)) {
    setObjectName(QStringLiteral("LoadingPage"));
    setActionBarVisible(false);
    setTabBarVisible(false);
    _image->setObjectName(QStringLiteral("imgSplashScreen"));
    // placeImage() sets the rectangle itself, and that may begin above the page's top edge.
    _image->setIncludeInLayout(false);
    _image->setScaleMode(QStringLiteral("zoom"));
    addEventListener(UIComponent::CREATION_COMPLETE, [this](platform::Event&) {
        try {
            const int dpi = platform::Capabilities::screenDPI();
            _image->setSource(SplashScreen::imageFor(QStringLiteral("portrait"), dpi, Main::APPLICATION_HEIGHT));
            placeImage();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("LoadingPage.onCreationComplete: exception {0}"), e.what());
        }
        // Started outside the try block, so a picture that fails to load still leads on to the
        // homepage.
        _timer = platform::Timer::singleShot(SPLASH_TIMEOUT_MILLISECONDS, this, [] {
            try {
                // Tested when the timer fires, so a call screen loaded during the wait is not
                // replaced.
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

void LoadingPage::placeImage() {
    // With an applicationDPI of 320 on a 480 dpi screen of 1080 by 1920, the scale is 2/3 and the
    // picture 720 by 1280. On a page 1240 high the overflow is 40, so the top lies at -20 on
    // Android and -40 elsewhere.
    const double scale = static_cast<double>(Main::applicationDPI) / platform::Capabilities::screenDPI();
    const double w = platform::Capabilities::screenResolutionX() * scale;
    const double h = platform::Capabilities::screenResolutionY() * scale;
    double overflow = h - DesignMetrics::toDesign(height());
    // Android centres the picture; iOS keeps its bottom edge on the page's.
    if (platform::PlatformProfile::isAndroid()) overflow /= 2;
    _designGeometry = QRectF(0, -overflow, w, h);
    _image->setGeometry(0, DesignMetrics::px(-overflow), DesignMetrics::px(w), DesignMetrics::px(h));
}

void LoadingPage::updateDisplayList(int width, int height) {
    View::updateDisplayList(width, height);
    placeImage();
}
