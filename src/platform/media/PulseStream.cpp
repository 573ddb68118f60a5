#include "platform/media/PulseStream.h"

#include "platform/logging/Log.h"
#include "platform/media/PulseLoop.h"
#include "platform/runtime/Timer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <memory>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <vector>

namespace platform::media {

namespace {

const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.media")); }

// One connection to the sound server for the process, on the main thread's GLib context (the
// one Qt's event loop runs). A connection the server closed is replaced at the next stream, so
// a restarted server is found again.
struct Server {
    pa_context* context = nullptr;
    std::vector<PulseStream::Impl*> streams;
};

Server& server() {
    static Server s;
    return s;
}

pa_context_state_t contextState() {
    return server().context ? pa_context_get_state(server().context) : PA_CONTEXT_TERMINATED;
}

void onContextState(pa_context* c, void*);

bool ensureContext() {
    Server& s = server();
    const pa_context_state_t state = contextState();
    if (s.context && state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED) return true;
    if (s.context) {
        pa_context_set_state_callback(s.context, nullptr, nullptr);
        pa_context_disconnect(s.context);
        pa_context_unref(s.context);
        s.context = nullptr;
    }
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    s.context = pa_context_new(mainThreadPulseLoop(), name.isEmpty() ? "client" : name.constData());
    if (!s.context) return false;
    pa_context_set_state_callback(s.context, onContextState, nullptr);
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        logger().error(QStringLiteral("Sound server: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(s.context)))));
        return false;
    }
    return true;
}

uint32_t bytesFor(int ms, int rateHz) { return static_cast<uint32_t>(static_cast<qint64>(ms) * rateHz / 1000 * 2); }

} // namespace

struct PulseStream::Impl {
    Impl(const Config& c, int samples, Capture cap, Fill fil, Failed fail)
        : config(c), frameSamples(samples), capture(std::move(cap)), fill(std::move(fil)), failed(std::move(fail)) {}
    Config config;
    int frameSamples;
    Capture capture;
    Fill fill;
    Failed failed;
    pa_stream* stream = nullptr;
    bool hasFailed = false;
    bool released = false;  // the owner let go while a callback was running
    int depth = 0;
    uint32_t target = 0;
    size_t requested = 0;  // what the server still wants after the frame being filled
    bool ready = false;
    std::vector<qint16> frame;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    void connect();
    void fail(const QString& why);
    void drop();
    void release();
    void onRead(size_t readable);
    void onWrite(size_t bytes);
    // Runs a callback into the owner, which may let go of the stream from inside it.
    bool callOut(const std::function<void()>& fn) {
        ++depth;
        guarded("PulseStream", fn);
        --depth;
        return !released;
    }
    void finishIfReleased() {
        if (released && depth == 0) {
            drop();
            delete this;
        }
    }
};

namespace {

void onContextState(pa_context* c, void*) {
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_READY) {
        const std::vector<PulseStream::Impl*> waiting = server().streams;
        for (PulseStream::Impl* s : waiting)
            if (!s->stream && !s->hasFailed) s->connect();
    } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        const QString why = QString::fromUtf8(pa_strerror(pa_context_errno(c)));
        const std::vector<PulseStream::Impl*> all = server().streams;
        for (PulseStream::Impl* s : all) s->fail(QStringLiteral("the sound server: ") + why);
    }
}

void onStreamState(pa_stream* st, void* data) {
    auto* self = static_cast<PulseStream::Impl*>(data);
    const pa_stream_state_t state = pa_stream_get_state(st);
    self->ready = state == PA_STREAM_READY;
    if (state == PA_STREAM_READY) {
        if (const pa_buffer_attr* a = pa_stream_get_buffer_attr(st)) self->target = a->tlength;
    } else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self->fail(QString::fromUtf8(pa_strerror(pa_context_errno(pa_stream_get_context(st)))));
    }
}

void onReadable(pa_stream*, size_t bytes, void* data) { static_cast<PulseStream::Impl*>(data)->onRead(bytes); }

void onWritable(pa_stream*, size_t bytes, void* data) { static_cast<PulseStream::Impl*>(data)->onWrite(bytes); }

} // namespace

void PulseStream::Impl::connect() {
    pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<uint32_t>(config.rateHz), 1};
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "phone");
    const QByteArray name = config.name.toUtf8();
    stream = pa_stream_new_with_proplist(server().context, name.isEmpty() ? "call" : name.constData(), &format, nullptr, props);
    pa_proplist_free(props);
    if (!stream) {
        fail(QString::fromUtf8(pa_strerror(pa_context_errno(server().context))));
        return;
    }
    pa_stream_set_state_callback(stream, onStreamState, this);
    const char* device = config.device.isEmpty() ? nullptr : config.device.constData();
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int rc;
    if (config.direction == Direction::Capture) {
        attr.fragsize = bytesFor(config.fragmentMs, config.rateHz);
        pa_stream_set_read_callback(stream, onReadable, this);
        rc = pa_stream_connect_record(stream, device, &attr, flags);
    } else {
        const uint32_t frameBytes = static_cast<uint32_t>(frameSamples) * 2;
        attr.tlength = std::max(bytesFor(config.bufferMs, config.rateHz), 3 * frameBytes);
        // Asked for only when one frame is left: a few large requests rather than one per frame.
        attr.minreq = attr.tlength - frameBytes;
        attr.prebuf = frameBytes;
        target = attr.tlength;
        pa_stream_set_write_callback(stream, onWritable, this);
        rc = pa_stream_connect_playback(stream, device, &attr, flags, nullptr, nullptr);
    }
    if (rc < 0) fail(QString::fromUtf8(pa_strerror(pa_context_errno(server().context))));
}

void PulseStream::Impl::drop() {
    auto& list = server().streams;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    ready = false;
    if (!stream) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY || state == PA_STREAM_CREATING) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

void PulseStream::Impl::fail(const QString& why) {
    if (hasFailed || released) return;
    hasFailed = true;
    logger().error(QStringLiteral("Sound server stream \"%1\" stopped: %2").arg(config.name, why));
    if (depth == 0) drop();
    // Told on the next turn: the owner may delete the stream from its callback, and this may be
    // running inside the sound server's own callback.
    const std::weak_ptr<bool> token = alive;
    Failed tell = failed;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [token, tell, why] {
            if (token.lock() && tell) guarded("PulseStream.failed", [&] { tell(why); });
        },
        Qt::QueuedConnection);
}

void PulseStream::Impl::release() {
    *alive = false;
    alive.reset();
    released = true;
    finishIfReleased();
}

void PulseStream::Impl::onRead(size_t readable) {
    const void* data = nullptr;
    size_t bytes = 0;
    // What the server said is there, and no call more: every libpulse call checks for a fork
    // with a system call.
    while (stream && readable > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
        readable -= std::min(readable, bytes);
        // A hole (data lost by the server) is skipped: the frames after it are still the voice.
        const bool ok = !data || callOut([&] { capture(static_cast<const qint16*>(data), static_cast<int>(bytes / 2)); });
        pa_stream_drop(stream);
        if (!ok) break;
    }
    finishIfReleased();
}

void PulseStream::Impl::onWrite(size_t bytes) {
    // Every frame asked for is given, played or concealed: the server asks only when its buffer
    // is down to its last frame, and a gap would cost a restart.
    const size_t frameBytes = static_cast<size_t>(frameSamples) * 2;
    frame.resize(static_cast<size_t>(frameSamples));
    while (stream && bytes >= frameBytes) {
        bytes -= frameBytes;
        requested = bytes;  // what the server will still want once this frame is written
        if (!callOut([&] { fill(frame.data(), frameSamples); })) break;
        if (pa_stream_write(stream, frame.data(), frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
    }
    finishIfReleased();
}

bool PulseStream::usable() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return false;
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    return loop && loop->inherits("QEventDispatcherGlib");
}

PulseStream::PulseStream(const Config& config, int frameSamples, Capture capture, Fill fill, Failed failed)
    : _impl(new Impl(config, std::max(1, frameSamples), std::move(capture), std::move(fill), std::move(failed))) {
    server().streams.push_back(_impl);
    if (!ensureContext()) {
        _impl->fail(QStringLiteral("no sound server"));
        return;
    }
    if (contextState() == PA_CONTEXT_READY) _impl->connect();
}

PulseStream::~PulseStream() { _impl->release(); }

bool PulseStream::failed() const { return _impl->hasFailed; }

qint64 PulseStream::queuedBytes() const {
    if (!_impl->stream || !_impl->ready) return 0;
    return std::max<qint64>(0, static_cast<qint64>(_impl->target) - static_cast<qint64>(_impl->requested));
}

} // namespace platform::media
