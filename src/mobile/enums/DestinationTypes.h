#pragma once

// The server's kinds of numbers and call destinations (ContactNumber.DestinationType,
// RoutingState.DestinationType). Each value has a user text in the resource bundle
// "destinationTypes" under the value in decimal.
struct DestinationTypes {
    DestinationTypes() = delete;

    static constexpr int Agent = -1008;
    static constexpr int ADAgent = -1007;
    static constexpr int ADExtension = -1006;
    static constexpr int Extension = -1005;
    static constexpr int DirectDial = -1004;  // preferred for the phone's own dialler
    static constexpr int OutsideNumber = -1003;
    static constexpr int ADHome = -1002;
    static constexpr int ADWork = -1001;
    static constexpr int ADMobile = -1000;
    static constexpr int None = 0;
    static constexpr int Desk = 1000;  // the user's desk phone (primary device)
    static constexpr int HomeIP = 1001;
    static constexpr int Softphone = 1002;
    static constexpr int Desk2 = 1003;
    static constexpr int HomeIP2 = 1004;
    static constexpr int Softphone2 = 1005;
    static constexpr int Mobile = 2000;
    static constexpr int Home = 2001;
    static constexpr int Mobile2 = 2002;
    static constexpr int Home2 = 2003;
    static constexpr int VoiceMail = 3000;

    // Every value, in the table's order (the resource bundle has one text for each).
    static constexpr int All[] = {Agent,  ADAgent, ADExtension, Extension, DirectDial, OutsideNumber, ADHome,
                                  ADWork, ADMobile, None,       Desk,      HomeIP,     Softphone,     Desk2,
                                  HomeIP2, Softphone2, Mobile,  Home,      Mobile2,    Home2,         VoiceMail};

    // The user's own numbers in this range are the call-back destinations of the Linkaro mode.
    static constexpr bool isCallbackDestination(int destinationType) {
        return destinationType >= 2000 && destinationType <= 2999;
    }
};
