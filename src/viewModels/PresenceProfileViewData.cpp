/*
 * Swaps the edited profile and the loaded flag, signalling real changes only.
 */
#include "viewModels/PresenceProfileViewData.h"

PresenceProfileViewData::PresenceProfileViewData() = default;

PresenceProfileViewData::~PresenceProfileViewData() = default;

void PresenceProfileViewData::setProfile(PresenceProfile* profile) {
    if (profile == _profile) return;
    // Only a profile still parented here is deleted; one handed to another parent survives. Null
    // simply empties the model.
    if (_profile && _profile->parent() == this) _profile->deleteLater();
    if (profile && !profile->parent()) profile->setParent(this);
    _profile = profile;
    emit profileChanged();
}

void PresenceProfileViewData::setLoaded(bool loaded) {
    if (loaded == _loaded) return;
    _loaded = loaded;
    emit loadedChanged();
}
