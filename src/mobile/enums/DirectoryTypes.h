#pragma once

// The kinds of directory (DirectorySummary.Type).
struct DirectoryTypes {
    DirectoryTypes() = delete;

    static constexpr int ContactDirectory = 0;
    static constexpr int Favourites = 1;  // the user's favourites
    static constexpr int BusinessUnit = 2;
    static constexpr int MobileContactDirectory = 3;  // the phone's address book as a directory
};
