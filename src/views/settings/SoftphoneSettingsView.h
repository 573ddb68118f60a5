#pragma once

#include "Preferences.h"
#include "util/ChangeTracker.h"
#include "views/BaseView.h"

#include <QString>
#include <memory>

class ConfigItem;
class ContactNumber;
class QSlider;

namespace platform {
class ArrayCollection;
class Button;
class List;
}

// The softphone's settings: whether it is on, which of the user's numbers it registers as (its
// endpoint), which device it names to the server as its failover, its switches and the
// microphone gain. Every activation takes a copy of the preferences and rebuilds both lists from
// the user's numbers; Save makes the copy current, stores it and hands it to the running
// softphone. Back offers the discard prompt when the copy was changed.
class SoftphoneSettingsView : public BaseView {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 90;
    static constexpr int ALERT_MILLISECONDS = 5000;
    static constexpr int MIC_GAIN_MAXIMUM = 100;

    SoftphoneSettingsView();

    void Back();
    void Save();

    // Whether a number may be the softphone's endpoint, or its failover device.
    static bool isEndpointCandidate(const ContactNumber& number);
    static bool isFailoverCandidate(const ContactNumber& number);

    const Preferences& settings() const { return _settings; }
    QString selectedEndPoint() const { return _selectedEndPoint; }
    platform::List* listSoftphone() const { return _listSoftphone; }
    platform::List* listFailoverDevice() const { return _listFailoverDevice; }
    platform::ArrayCollection* softphoneDevices() const { return _softphoneDevices; }
    platform::ArrayCollection* failoverDevices() const { return _failoverDevices; }
    QSlider* slMicGain() const { return _slMicGain; }
    ConfigItem* row(const QString& name) const;
    platform::Button* btnSave() const { return _btnSave; }

private:
    void onViewActivated();
    void onListSoftphoneSelectionChanged(int index);
    bool filterEndpoint(const QVariant& item) const;
    void setSelectedFailover();
    void updateSetings();
    void doSave();
    void showSettings();
    ContactNumber* numberAt(platform::List* list, int index) const;

    Preferences _settings;
    std::unique_ptr<ChangeTracker> changeTracker;
    QString _selectedEndPoint;
    platform::ArrayCollection* _softphoneDevices;
    platform::ArrayCollection* _failoverDevices;
    ContactNumber* _noneEntry;
    QObject* _numbers = nullptr;  // owns the copies of the user's numbers the lists show
    platform::List* _listSoftphone;
    platform::List* _listFailoverDevice;
    QSlider* _slMicGain;
    QWidget* _rows;
    platform::Button* _btnSave;
};
