#pragma once

#include "User.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/UserDeviceTypes.h"

namespace support {

// The signed-in user of the call tests and benches, "u-1", with one desk phone (2040), made the
// current user. As the primary extension the desk phone is also where a hand-off goes.
inline User* installDeskPhoneUser(bool primaryExtension) {
    auto* user = new User;
    user->setID(QStringLiteral("u-1"));
    auto* desk = new ContactNumber;
    desk->setNumber(QStringLiteral("2040"));
    desk->setDestinationType(DestinationTypes::Desk);
    if (primaryExtension) desk->setUserDeviceType(UserDeviceTypes::PrimaryExtension);
    user->setNumbers({desk});
    User::setCurrentUser(user);
    return user;
}

} // namespace support
