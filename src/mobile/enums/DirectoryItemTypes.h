#pragma once

// The kinds of directory entry (ContactSummary.Type, and the ItemType of directory add and
// remove requests).
struct DirectoryItemTypes {
    DirectoryItemTypes() = delete;

    static constexpr int Agent = 0;
    static constexpr int Extension = 1;
    static constexpr int SystemSpeedDial = 2;
    static constexpr int HuntGroup = 3;
    static constexpr int StationSpeedDial = 4;
    static constexpr int All = 5;
    static constexpr int User = 6;  // a user of the system
    static constexpr int ServerContact = 7;
    static constexpr int Contact = 8;  // a record of a directory, editable as a ContactRecord
    static constexpr int MailClientContact = 9;
    static constexpr int BusinessUnit = 10;
    static constexpr int CloudDirectoryUser = 11;
    static constexpr int CloudDirectoryContact = 12;
    static constexpr int CloudPersonalContact = 13;
    static constexpr int MobileDeviceContact = 14;  // an entry of the phone's own address book
};
