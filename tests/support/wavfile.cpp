#include "wavfile.h"

#include <QFile>
#include <QtEndian>

namespace tw::test {

namespace {
void put32(QByteArray& data, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    data.append(reinterpret_cast<const char*>(&le), 4);
}
void put16(QByteArray& data, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    data.append(reinterpret_cast<const char*>(&le), 2);
}
} // namespace

void writeWav(const QString& path) {
    const quint32 rate = 22050;
    const quint32 samples = rate / 10;
    QByteArray data("RIFF");
    put32(data, 36 + samples * 2);
    data.append("WAVEfmt ");
    put32(data, 16);    // format chunk size
    put16(data, 1);     // PCM
    put16(data, 1);     // mono
    put32(data, rate);
    put32(data, rate * 2);  // bytes per second
    put16(data, 2);     // bytes per frame
    put16(data, 16);    // bits per sample
    data.append("data");
    put32(data, samples * 2);
    data.append(QByteArray(int(samples * 2), '\0'));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write the sound file");
}

} // namespace tw::test
