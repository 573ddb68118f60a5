#pragma once

#include <QJsonArray>
#include <QString>

namespace qsvsim {

// A large read-only contact directory made up on the spot, for scrolling, filtering and the
// benches: entries of directory type 8 with names in several scripts (right-to-left among them),
// every hundredth entry without a name, one name of 1,000 characters, and one to three numbers
// each. The same count always gives the same entries.
QJsonArray generatedDirectoryEntries(const QString& directoryId, int count);

} // namespace qsvsim
