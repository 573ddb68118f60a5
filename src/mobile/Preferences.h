#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// The local settings record. One cached instance serves the whole process: read it with
// GetCurrentPreferences, replace it with SetCurrentPreferences, store it with SaveToPersistence.
// It is stored in the encrypted item "Preferences" under the key "USER_PREFS", tagged
// "AppSettings". A stored record from an older version that lacks a member keeps the
// constructor's default for it.
//
// Every `tag` argument is a label of the caller (such as "Main.onSuspend") and is only logged.
struct Preferences {
    Q_GADGET
    Q_PROPERTY(QString Host MEMBER Host)
    Q_PROPERTY(QString RemoteHost MEMBER RemoteHost)
    Q_PROPERTY(QStringList TrustedCertificates MEMBER TrustedCertificates)
    Q_PROPERTY(double WcfTimeoutSeconds MEMBER WcfTimeoutSeconds)
    Q_PROPERTY(QString WcfPort MEMBER WcfPort)
    Q_PROPERTY(QString SipPort MEMBER SipPort)
    Q_PROPERTY(QString SipHostOverride MEMBER SipHostOverride)
    Q_PROPERTY(bool EnableDebugLogging MEMBER EnableDebugLogging)
    Q_PROPERTY(int LogSizeMaxBytes MEMBER LogSizeMaxBytes)
    Q_PROPERTY(int DiallingMode MEMBER DiallingMode)
    Q_PROPERTY(QString LinkaroDestinationType MEMBER LinkaroDestinationType)
    Q_PROPERTY(bool IsSoftphoneEnabled MEMBER IsSoftphoneEnabled)
    Q_PROPERTY(QString SoftphoneEndpoint MEMBER SoftphoneEndpoint)
    Q_PROPERTY(bool UseSoftphoneEchoSuppression MEMBER UseSoftphoneEchoSuppression)
    Q_PROPERTY(int SoftphoneCallRetentionMilliseconds MEMBER SoftphoneCallRetentionMilliseconds)
    Q_PROPERTY(double MicrophoneGain MEMBER MicrophoneGain)
    Q_PROPERTY(bool UseBackgroundRunningMode MEMBER UseBackgroundRunningMode)
    Q_PROPERTY(bool ForceSipCallControl MEMBER ForceSipCallControl)
    Q_PROPERTY(bool UseProximity MEMBER UseProximity)
    Q_PROPERTY(bool UseVibration MEMBER UseVibration)
    Q_PROPERTY(bool HasAcceptedLicenceAgreement MEMBER HasAcceptedLicenceAgreement)
    Q_PROPERTY(bool IsDevModeEnabled MEMBER IsDevModeEnabled)
    Q_PROPERTY(bool ForceGCM MEMBER ForceGCM)
    Q_PROPERTY(QString SoftphoneFailoverDevice MEMBER SoftphoneFailoverDevice)
    Q_PROPERTY(bool UseCallkit MEMBER UseCallkit)

public:
    // The log size every fresh load forces back (25 times 2097152 bytes).
    static constexpr int DEFAULT_LOG_SIZE_MAX_BYTES = 52428800;

    // Sets the platform-dependent defaults (MicrophoneGain, UseSoftphoneEchoSuppression, UseCallkit).
    Preferences();

    QString Host;        // none until configured
    QString RemoteHost;  // none
    QStringList TrustedCertificates;
    double WcfTimeoutSeconds = 10;
    QString WcfPort = QStringLiteral("8185");
    QString SipPort = QStringLiteral("8190/SIPGateway");
    QString SipHostOverride;  // none
    bool EnableDebugLogging = true;
    int LogSizeMaxBytes = DEFAULT_LOG_SIZE_MAX_BYTES;
    int DiallingMode = 0;
    QString LinkaroDestinationType = QStringLiteral("");
    bool IsSoftphoneEnabled = false;
    QString SoftphoneEndpoint;  // none
    bool UseSoftphoneEchoSuppression = true;
    int SoftphoneCallRetentionMilliseconds = 10000;
    double MicrophoneGain = 50;
    bool UseBackgroundRunningMode = true;
    bool ForceSipCallControl = false;
    bool UseProximity = true;
    bool UseVibration = true;
    bool HasAcceptedLicenceAgreement = false;
    bool IsDevModeEnabled = false;
    bool ForceGCM = false;
    QString SoftphoneFailoverDevice;  // Constants::PRIMARY_DEVICE_ID
    bool UseCallkit = false;

    // The cached record, loaded on first use: from the "Preferences" item, else once from the
    // application store of earlier versions, else a new record. Never fails. Changing a field of
    // the returned record changes the cached record at once; the reference stays valid for the
    // process, but fetch it again rather than keep it, since the record is replaced wholesale.
    static Preferences& GetCurrentPreferences(const QString& tag);
    // The cache becomes a deep copy of prefs (EnableDebugLogging forced to true). Writes nothing.
    static void SetCurrentPreferences(const QString& tag, const Preferences& prefs);
    // Writes the cached record to the "Preferences" item; on failure logs and alerts the user.
    static void SaveToPersistence(const QString& tag);
    // Empties the "Preferences" item and drops the cache.
    static void ClearSettings();
    static bool PreferencesLoaded();

    // Forgets the cache and the item's store object, as a new process starts. Tests only.
    static void resetForRestart();
};

