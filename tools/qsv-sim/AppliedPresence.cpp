/*
 * Holds the presence last applied and a countdown of owed out-of-sync answers, for the control
 * line to set and read.
 */
#include "AppliedPresence.h"

namespace qsvsim {

void AppliedPresence::applied(const QString& profileId, const QString& info, const QString& dndMessage,
                              const QString& forwardDestination) {
    _profileId = profileId;
    _info = info;
    _dndMessage = dndMessage;
    _forwardDestination = forwardDestination;
    ++_applied;
}

QString AppliedPresence::nextSyncAnswer() {
    // After answerOutOfSync(2) two calls answer "false" and the third "true"; at zero the counter
    // is left alone.
    if (_outOfSync <= 0) return QStringLiteral("true");
    --_outOfSync;
    return QStringLiteral("false");
}

QString AppliedPresence::describe() const {
    // The message is last: it may hold blanks.
    return QStringLiteral("ok profile=%1 dnd=%2 forward=%3 applied=%4 info=%5")
        .arg(_profileId, _dndMessage, _forwardDestination)
        .arg(_applied)
        .arg(_info);
}

} // namespace qsvsim
