#pragma once

// The controls a settings row shows.
class ConfigItemMode {
public:
    static constexpr int Label = 0;     // caption, value label, chevron (unless read only)
    static constexpr int Toggle = 1;    // caption, spacer, toggle switch
    static constexpr int TextBox = 2;   // caption, text box
    static constexpr int Password = 3;  // caption, masked text box
    static constexpr int Button = 4;    // caption in the style "button", value label
};
