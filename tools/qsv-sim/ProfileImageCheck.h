#pragma once

#include <QByteArray>
#include <QString>

namespace qsvsim {

// What the server accepts as a user's profile photo: a whole JPEG of at most MAX_SIDE pixels a
// side that carries no metadata (no Exif, XMP, IPTC or comment segment, nothing after its end),
// since other users are shown it. Checked from the file's own segments, then decoded.
class ProfileImageCheck {
public:
    static constexpr int MAX_SIDE = 1500;

    // Why the bytes are refused, or the empty text when they are accepted.
    static QString refusal(const QByteArray& bytes);
};

} // namespace qsvsim
