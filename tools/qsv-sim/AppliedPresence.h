#pragma once

#include <QString>

namespace qsvsim {

// The presence the user last applied, with the values of its prompts, and the sync check's
// answers: "false" as often as the control line asked for, "true" otherwise.
class AppliedPresence {
public:
    void applied(const QString& profileId, const QString& info, const QString& dndMessage, const QString& forwardDestination);
    // The next sync answer, "false" while some are owed.
    QString nextSyncAnswer();
    void answerOutOfSync(int times) { _outOfSync = times < 0 ? 0 : times; }

    // "ok profile=... dnd=... forward=... applied=N info=..." for the control line.
    QString describe() const;

private:
    QString _profileId;
    QString _info;
    QString _dndMessage;
    QString _forwardDestination;
    int _applied = 0;
    int _outOfSync = 0;
};

} // namespace qsvsim
