#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace support {

// A private PulseAudio for one test: its own runtime folder and socket, a null sink "speaker"
// (the default output, what the client plays to) and a null sink "micfeed" behind the default
// source "mic" (what a test plays into "micfeed" is what the microphone hears). Nothing of the
// machine's own sound is touched. Stopped with the object.
//
// Qt picks its sound server once per process, at the first audio use, so the tests that play
// through Qt run in a child process pointed at this server (runChild); in that child, attach()
// reaches the same server to look at it or to pull a device out from under the client.
class PrivatePulse {
public:
    static constexpr const char* Speaker = "speaker";
    static constexpr const char* MicFeed = "micfeed";
    static constexpr const char* Mic = "mic";
    static constexpr int Rate = 16000;

    PrivatePulse() = default;
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // Starts the daemon with the devices above; false with why set when it cannot run here.
    bool start(QString* why);
    // Uses the server this process was pointed at (PULSE_SERVER) without owning it.
    bool attach(QString* why);
    void stop();

    QString server() const { return _server; }
    // This environment with PULSE_SERVER pointing at the private server.
    QProcessEnvironment environment() const;
    // Runs pactl against the server; its standard output in *out.
    bool pactl(const QStringList& args, QString* out = nullptr) const;

    // The streams the server is playing right now (-1 when it cannot be asked).
    int sinkInputs() const;
    // Whether a sink or source of that name exists.
    bool hasSink(const QString& name) const;
    bool hasSource(const QString& name) const;
    // Pulls a device out as an unplug would (unloads the module that made it), and puts one back.
    bool removeSink(const QString& name) const;
    bool removeSource(const QString& name) const;
    bool addSink(const QString& name) const;
    bool addSource(const QString& name, const QString& master) const;

    struct ChildRun {
        bool finished = false;
        int exitCode = -1;
        QString output;
        // Whether the run finished cleanly with exactly that many tests passed.
        bool passed(int tests) const;
    };
    // Runs the tests of this binary matching filter (disabled ones included) in a child process
    // on this server, under the offscreen platform. Without leak checks where the child plays
    // media: GStreamer keeps its registry and element factories for the life of the process.
    // extraEnvironment: NAME=value settings added to the child's environment.
    ChildRun runChild(const QString& filter, int timeoutMs, bool leakChecks = false, const QStringList& extraEnvironment = {}) const;

private:
    bool unloadModuleOf(const QString& key, const QString& name) const;
    bool listed(const QString& kind, const QString& name) const;

    std::unique_ptr<QTemporaryDir> _dir;
    QString _server;
    QProcess _daemon;
};

} // namespace support
