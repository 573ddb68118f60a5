#pragma once

#include <QString>
#include <optional>

// Where the audio manager finds each tone's sound file: on Android the copy that start-up puts
// in private storage ("audio/"), elsewhere the file among the application's assets.
class eRingToneMapper {
public:
    // Android: the absolute path in private storage, "notFound" for an unknown tone. Other
    // platforms: "/assets/Sounds/<file>", nothing for an unknown tone.
    std::optional<QString> getSoundPath(int tone) const;
    // The embedded sound of a tone (a resource path); the call-waiting sound for an unknown tone.
    QString getSoundAsset(int tone) const;
};
