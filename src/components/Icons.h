/*
 * Gives each bundled picture one constant, so that code elsewhere passes a name instead of
 * spelling out a path. Each value begins with ":/", which Qt reads as a path into the program's
 * resources, and its file name is the constant's name plus ".svg". Nothing is loaded here; that is
 * left to the code that receives the path, such as the image in ContactIcon or the edit button in
 * EditableListItemRenderer.
 */
#pragma once

#include <QString>

// The images that code picks at run time, shipped as SVG resources. Each constant is an image
// source that a BitmapImage (or a Button's icon) shows as it is; the SVGs carry their natural size.
class Icons {
public:
    // As static inline members the constants need no definition in a .cpp file, and the source
    // files that include this header share one object for each. The compiler does not check the
    // paths against the resources, so renaming a picture means changing its path here and its
    // resource entry together. ContactIcon uses this one for an entry of type Contact whose status
    // is not 1 to 4.
    static inline const QString Contact_Unknown = QStringLiteral(":/assets/icons/Contact_Unknown.svg");
    // ContactIcon::statusPicture chooses among the Extension pictures by status: 1 gives
    // Extension_Free, 2 Extension_Busy, 3 Extension_DND and 4 Extension_Wrap. Another number gives
    // Extension_Unknown, unless the type is Contact.
    static inline const QString Extension_Busy = QStringLiteral(":/assets/icons/Extension_Busy.svg");
    static inline const QString Extension_DND = QStringLiteral(":/assets/icons/Extension_DND.svg");
    static inline const QString Extension_Free = QStringLiteral(":/assets/icons/Extension_Free.svg");
    static inline const QString Extension_Unknown = QStringLiteral(":/assets/icons/Extension_Unknown.svg");
    static inline const QString Extension_Wrap = QStringLiteral(":/assets/icons/Extension_Wrap.svg");
    // Shown by ContactIcon for an address-book entry whose own image is null.
    static inline const QString Mobile_Grey = QStringLiteral(":/assets/icons/Mobile_Grey.svg");
    // The three placeholders match the size classes of ContactIcon: fallBack takes this one up to
    // 90, the next up to 180 and the last above that. A further size class would need a picture
    // here and a branch there.
    static inline const QString ProfilePlaceholder_90 = QStringLiteral(":/assets/icons/ProfilePlaceholder_90.svg");
    static inline const QString ProfilePlaceholder_180 = QStringLiteral(":/assets/icons/ProfilePlaceholder_180.svg");
    static inline const QString ProfilePlaceholder_320 = QStringLiteral(":/assets/icons/ProfilePlaceholder_320.svg");
    static inline const QString Mobile_36 = QStringLiteral(":/assets/icons/Mobile_36.svg");
    static inline const QString Mobile_90 = QStringLiteral(":/assets/icons/Mobile_90.svg");
    static inline const QString Office_36 = QStringLiteral(":/assets/icons/Office_36.svg");
    static inline const QString Star_Solid_18 = QStringLiteral(":/assets/icons/Star_Solid_18.svg");
    static inline const QString Star_Solid_Grey_36 = QStringLiteral(":/assets/icons/Star_Solid_Grey_36.svg");
    static inline const QString Star_Outline_Grey_36 = QStringLiteral(":/assets/icons/Star_Outline_Grey_36.svg");
    static inline const QString Star_Solid_48 = QStringLiteral(":/assets/icons/Star_Solid_48.svg");
    static inline const QString Star_Outline_48 = QStringLiteral(":/assets/icons/Star_Outline_48.svg");
    static inline const QString MissedCall_32 = QStringLiteral(":/assets/icons/MissedCall_32.svg");
    static inline const QString Outbound_32 = QStringLiteral(":/assets/icons/Outbound_32.svg");
    static inline const QString Inbound_32 = QStringLiteral(":/assets/icons/Inbound_32.svg");
    // The picture on the edit button of EditableListItemRenderer, whose click raises ITEM_EDIT on
    // the list.
    static inline const QString Edit_48 = QStringLiteral(":/assets/icons/Edit_48.svg");
    static inline const QString Dial_48 = QStringLiteral(":/assets/icons/Dial_48.svg");
    static inline const QString Speaker_64 = QStringLiteral(":/assets/icons/Speaker_64.svg");
    // A colour in the name marks a file of its own, not a tint applied to the plain picture, so a
    // change of shape has to be made in both files.
    static inline const QString Speaker_64_Blue = QStringLiteral(":/assets/icons/Speaker_64_Blue.svg");
    static inline const QString Mute_64 = QStringLiteral(":/assets/icons/Mute_64.svg");
    static inline const QString Mute_64_Blue = QStringLiteral(":/assets/icons/Mute_64_Blue.svg");
    static inline const QString Transfer_64 = QStringLiteral(":/assets/icons/Transfer_64.svg");
    static inline const QString Transfer_64_Blue = QStringLiteral(":/assets/icons/Transfer_64_Blue.svg");
    static inline const QString Consult_64 = QStringLiteral(":/assets/icons/Consult_64.svg");
    static inline const QString Handoff_64 = QStringLiteral(":/assets/icons/Handoff_64.svg");
    static inline const QString Dial_64 = QStringLiteral(":/assets/icons/Dial_64.svg");
    static inline const QString Dial_64_Grey = QStringLiteral(":/assets/icons/Dial_64_Grey.svg");
    static inline const QString BraskLogo = QStringLiteral(":/assets/icons/BraskLogo.svg");
    static inline const QString Dialpad_36 = QStringLiteral(":/assets/icons/Dialpad_36.svg");
    static inline const QString Dialpad_48 = QStringLiteral(":/assets/icons/Dialpad_48.svg");
    static inline const QString Dialpad_64 = QStringLiteral(":/assets/icons/Dialpad_64.svg");
    static inline const QString SoftphoneError_36 = QStringLiteral(":/assets/icons/SoftphoneError_36.svg");
    static inline const QString SoftphoneError_48 = QStringLiteral(":/assets/icons/SoftphoneError_48.svg");
    static inline const QString Settings_48 = QStringLiteral(":/assets/icons/Settings_48.svg");
    static inline const QString Search_48 = QStringLiteral(":/assets/icons/Search_48.svg");
    static inline const QString Dialpad_48_White = QStringLiteral(":/assets/icons/Dialpad_48_White.svg");
    static inline const QString Search_36_White = QStringLiteral(":/assets/icons/Search_36_White.svg");
    static inline const QString Add_36_White = QStringLiteral(":/assets/icons/Add_36_White.svg");
    static inline const QString Dialpad_36_White = QStringLiteral(":/assets/icons/Dialpad_36_White.svg");
    static inline const QString Chevron_Left_White = QStringLiteral(":/assets/icons/Chevron_Left_White.svg");
    static inline const QString Send_48 = QStringLiteral(":/assets/icons/Send_48.svg");
    static inline const QString Chevron_Right = QStringLiteral(":/assets/icons/Chevron_Right.svg");
    static inline const QString Unread_20 = QStringLiteral(":/assets/icons/Unread_20.svg");
};
