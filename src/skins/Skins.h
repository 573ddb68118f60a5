#pragma once

// Makes the application's skins known to the style sheet by the names it assigns them with.
class Skins {
public:
    static void registerAll();
};
