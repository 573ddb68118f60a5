#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace support {

// Writes a short mono 16-bit PCM sine tone as a WAV file; true when written.
inline bool writeToneWav(const QString& path, int ms = 200, int hz = 440, int rate = 8000) {
    const int samples = rate * ms / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<qint16>(8000.0 * std::sin(2.0 * M_PI * hz * i / rate));
        qToLittleEndian<qint16>(v, pcm.data() + 2 * i);
    }
    auto u32 = [](quint32 v) {
        QByteArray b(4, Qt::Uninitialized);
        qToLittleEndian<quint32>(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, Qt::Uninitialized);
        qToLittleEndian<quint16>(v, b.data());
        return b;
    };
    QByteArray wav;
    wav += "RIFF" + u32(36 + pcm.size()) + "WAVE";
    wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
    wav += "data" + u32(pcm.size()) + pcm;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

} // namespace support

namespace support {

// Writes the same kind of tone as a Sun/NeXT .au file (16-bit big-endian PCM): a format that
// only a media decoder plays.
inline bool writeToneAu(const QString& path, int ms = 200, int hz = 440, int rate = 8000) {
    const int samples = rate * ms / 1000;
    QByteArray au(24 + samples * 2, Qt::Uninitialized);
    char* p = au.data();
    std::memcpy(p, ".snd", 4);
    qToBigEndian<quint32>(24, p + 4);
    qToBigEndian<quint32>(samples * 2, p + 8);
    qToBigEndian<quint32>(3, p + 12);  // 16-bit linear PCM
    qToBigEndian<quint32>(rate, p + 16);
    qToBigEndian<quint32>(1, p + 20);
    for (int i = 0; i < samples; ++i)
        qToBigEndian<qint16>(static_cast<qint16>(8000.0 * std::sin(2.0 * M_PI * hz * i / rate)), p + 24 + 2 * i);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(au) == au.size();
}

} // namespace support
