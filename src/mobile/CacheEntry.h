#pragma once

#include <QDateTime>
#include <QVariant>

// One object of the Cache. Expired once Expiry lies strictly before now.
struct CacheEntry {
    QDateTime Expiry;
    int SlidingExpirySeconds = 0;  // above 0: every successful read moves Expiry to now plus this
    QVariant Data;
};
