/*
 * Picks one of three bundled launch pictures by orientation, then density, then a known, short
 * screen height.
 */
#include "views/SplashScreen.h"

QString SplashScreen::imageFor(const QString& aspectRatio, int dpi, int screenHeight) {
    if (aspectRatio != QStringLiteral("portrait")) return Default_375w_667h_2x;
    if (dpi >= 480) return Default_1920h;
    if (dpi == 320 && screenHeight > 0 && screenHeight < 1334) return Default_568h_2x;
    return Default_375w_667h_2x;
}
