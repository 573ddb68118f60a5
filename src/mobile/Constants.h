#pragma once

#include <QString>

// Application-wide texts.
class Constants {
public:
    Constants() = delete;

    // The key of the settings record in the "Preferences" item, and in the application store
    // of earlier versions.
    static inline const QString PKEY_PREFERENCES = QStringLiteral("USER_PREFS");
    // The directory id of the phone's own address book.
    static inline const QString LOCAL_DIRECTORY_ID = QStringLiteral("(local)");
    // The directory id of the whole-site directory the contacts screen builds.
    static inline const QString SITE_DIRECTORY_ID = QStringLiteral("(site)");
    // The marker for the user's primary desk device (Preferences.SoftphoneFailoverDevice).
    static inline const QString PRIMARY_DEVICE_ID = QStringLiteral("(primary)");

    // The address of the help pages on the help host; the settings screen fills "{version}" and
    // "{culture}".
    static QString HELP_URL_TEMPLATE();

    // The host of the help pages. A setting: the shipped value unless the build or a test sets
    // another.
    static QString HelpHost();
    static void setHelpHost(const QString& host);
    // The maker's web site (a host, optionally with a path), linked from the about screen. A
    // setting like the help host.
    static QString MakerWebSite();
    static void setMakerWebSite(const QString& site);
};
