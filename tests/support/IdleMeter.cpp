/*
 * Measures idle load by dividing the CPU time the process gains during a timed event-loop run by
 * its elapsed time.
 */
#include "support/IdleMeter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

#include <ctime>

namespace support {

double IdleMeter::processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double IdleMeter::cpuShareAtRest(int ms) {
    const double before = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // The floor of 1 ms keeps a zero-length run from dividing by zero.
    return (processCpuMs() - before) / double(std::max<qint64>(1, wall.elapsed()));
}

} // namespace support
