#pragma once

#include <QByteArray>
#include <QString>

namespace qsvsim {

// The pictures the simulated company holds of its people: a JPEG drawn on the spot, the person's
// initials on a colour of their own, so that every face in a list looks different. Needs a
// QGuiApplication (text is drawn with the toolkit's fonts).
class Portrait {
public:
    // JPEG bytes, size × size pixels (clamped to 16..512), the same for the same name and key.
    static QByteArray jpeg(const QString& name, const QString& key, int size);
};

} // namespace qsvsim
