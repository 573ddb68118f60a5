#pragma once

#include <QString>

// The application's launch images. The platform shows one while the application loads, and the
// start-up tab's page asks for the same one so that it looks like the launch screen.
class SplashScreen {
public:
    static inline const QString Default_375w_667h_2x = QStringLiteral(":/assets/splash/Default_375w_667h_2x.svg");
    static inline const QString Default_568h_2x = QStringLiteral(":/assets/splash/Default_568h_2x.svg");
    static inline const QString Default_1920h = QStringLiteral(":/assets/splash/Default_1920h.svg");

    // The image for an orientation ("portrait"), a runtime density class and the application's
    // screen height in design pixels. Four entries draw on the three images: the tall high-density
    // picture, the 568-point picture for shorter screens at 320, and the 667-point picture for the
    // rest (it is also the landscape fallback).
    static QString imageFor(const QString& aspectRatio, int dpi, int screenHeight);
};
