#pragma once

class QSVServiceMonitor;

// What a reachability monitor reports to: each change of its host between reachable and not.
class IQSVServiceMonitorDelegate {
public:
    virtual ~IQSVServiceMonitorDelegate() = default;
    virtual void serviceState(int identifier, bool isUp, QSVServiceMonitor* monitor) = 0;
};
