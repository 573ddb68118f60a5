/*
 * Integer codes that classify the device behind a number, kept as plain int constants so that they
 * compare directly with the received field. The type holds no state and cannot be instantiated.
 * The server assigns the values, so renumbering one would misread its data, and an int field can
 * also hold a value that has no constant here.
 */
#pragma once

// The server's kinds of device behind a number (ContactNumber.PhysicalDeviceType).
struct PhysicalDeviceTypes {
    PhysicalDeviceTypes() = delete;

    // Negative, so it stays distinct from PRITrunk, whose code is 0.
    static constexpr int Unknown = -1;
    static constexpr int PRITrunk = 0;
    static constexpr int BRITrunk = 1;
    static constexpr int DigitalExtension = 2;
    static constexpr int AnalogTrunk = 3;
    static constexpr int AnalogExtension = 4;
    static constexpr int SIPTrunk = 5;
    static constexpr int SIPExtension = 6;  // the numbers that can serve as softphone endpoints
    static constexpr int H323Extension = 7;
    static constexpr int SRCExtension = 8;
    static constexpr int VendorAExtension = 9;
    static constexpr int VendorBExtension = 10;
    static constexpr int HuntGroup = 11;
    static constexpr int ACDGroup = 12;
    static constexpr int ACDAgent = 13;
    static constexpr int ACDPath = 14;
    static constexpr int HotDesk = 15;
    static constexpr int SIPPeer = 16;
    static constexpr int IPConsole = 17;
    static constexpr int IPConsoleSoftkey = 18;
    static constexpr int WorkGroup = 19;
    static constexpr int Assistant = 20;
    static constexpr int VoiceMail = 21;
    static constexpr int Phantom = 22;
    static constexpr int UCDGroup = 23;
    static constexpr int ACDAGroup = 24;
    static constexpr int PERGroup = 25;
    static constexpr int IPExtension = 26;
    static constexpr int User = 27;
    static constexpr int Other = 255;  // the server skips 28 to 254
};
