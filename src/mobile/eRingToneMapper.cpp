/*
 * Maps a tone number to a sound file name and puts the platform's location in front of it. Two
 * tables differ only in the call alert, and both give an empty name for an unknown tone, which
 * each public method answers in its own way.
 */
#include "eRingToneMapper.h"

#include "RingToneTypes.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Storage.h"

namespace {

// Android plays the looping alert; the asset path keeps the single alert.
QString androidFile(int tone) {
    switch (tone) {
    case RingToneTypes::CALLALERT: return QStringLiteral("callAlert_loop.mp3");
    case RingToneTypes::CALLWAITING: return QStringLiteral("callWaiting.mp3");
    case RingToneTypes::RINGBACKUK: return QStringLiteral("ringback-UK.mp3");
    case RingToneTypes::RINGBACKUS: return QStringLiteral("ringback-US.mp3");
    default: return QString();
    }
}

QString assetFile(int tone) {
    switch (tone) {
    case RingToneTypes::CALLALERT: return QStringLiteral("callAlert.mp3");
    case RingToneTypes::CALLWAITING: return QStringLiteral("callWaiting.mp3");
    case RingToneTypes::RINGBACKUK: return QStringLiteral("ringback-UK.mp3");
    case RingToneTypes::RINGBACKUS: return QStringLiteral("ringback-US.mp3");
    default: return QString();
    }
}

} // namespace

std::optional<QString> eRingToneMapper::getSoundPath(int tone) const {
    if (platform::PlatformProfile::isAndroid()) {
        const QString file = androidFile(tone);
        // An unknown tone gives a text here but no value on other platforms, so callers must
        // handle both. A call alert resolves "app-storage:/audio/callAlert_loop.mp3".
        if (file.isEmpty()) return QStringLiteral("notFound");
        return platform::Storage::resolve(QStringLiteral("app-storage:/audio/") + file);
    }
    const QString file = assetFile(tone);
    if (file.isEmpty()) return std::nullopt;
    return QStringLiteral("/assets/Sounds/") + file;
}

QString eRingToneMapper::getSoundAsset(int tone) const {
    const QString file = assetFile(tone);
    // The leading ":" marks a Qt resource. This uses the asset table on Android too, so the call
    // alert here is the single one.
    return QStringLiteral(":/assets/Sounds/") + (file.isEmpty() ? assetFile(RingToneTypes::CALLWAITING) : file);
}
