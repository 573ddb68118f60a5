#pragma once

// Bit flags of a number's role for its user (ContactNumber.UserDeviceType).
struct UserDeviceTypes {
    UserDeviceTypes() = delete;

    static constexpr int PrimaryExtension = 1;
    static constexpr int PrimaryAgent = 2;
    static constexpr int SecondaryExtension = 4;
    static constexpr int SecondaryAgent = 8;
    static constexpr int OtherExtension = 16;
    static constexpr int OtherNumbers = 32;
    static constexpr int TemporaryExtension = 64;
};
