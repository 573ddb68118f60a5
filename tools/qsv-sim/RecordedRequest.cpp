/*
 * Exact, case-sensitive lookups in the decoded query pairs; the first duplicate wins, and only
 * hasQueryKey tells absent from empty.
 */
#include "RecordedRequest.h"

namespace qsvsim {

QString RecordedRequest::queryValue(const QString& key) const {
    for (const auto& item : query)
        if (item.first == key) return item.second;
    return {};
}

bool RecordedRequest::hasQueryKey(const QString& key) const {
    for (const auto& item : query)
        if (item.first == key) return true;
    return false;
}

} // namespace qsvsim
