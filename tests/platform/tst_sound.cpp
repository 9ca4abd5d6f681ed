// The real sound seam: it returns at once and reports, once, a file that is missing, one that
// is no sound, and a machine without an audio device; a sound that plays ends by itself.

#include "platform/sound.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace tw;

namespace {

// A short mono 16-bit PCM WAV file of silence.
void writeWav(const QString& path) {
    const quint32 samples = 2205;  // 0.1 s at 22050 Hz
    QByteArray data;
    const auto u32 = [&data](quint32 v) { data.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 4); };
    const auto u16 = [&data](quint16 v) { data.append(reinterpret_cast<const char*>(&(v = qToLittleEndian(v))), 2); };
    data.append("RIFF");
    u32(36 + samples * 2);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050 * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(samples * 2);
    data.append(QByteArray(int(samples * 2), '\0'));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write the sound file");
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void unplayableFileIsReportedOnceAndLater_data();
    void unplayableFileIsReportedOnceAndLater();
    void aSoundPlaysOrReportsTheMissingDevice();
};

void TestSound::unplayableFileIsReportedOnceAndLater_data() {
    QTest::addColumn<QByteArray>("contents");  // empty: no file
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << "the file does not exist";
    QTest::newRow("not a sound") << QByteArray("this is no sound\n") << "the file could not be played";
}

void TestSound::unplayableFileIsReportedOnceAndLater() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bell.wav"));
    if (!contents.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    QtSound sound(300);
    QStringList reasons;
    sound.playOnce(path, [&reasons](const QString& why) { reasons << why; });
    // Nothing is decided while the caller waits.
    QVERIFY(reasons.isEmpty());
    QTRY_COMPARE(reasons, QStringList{reason});
    QTest::qWait(400);
    QCOMPARE(reasons.size(), 1);
}

void TestSound::aSoundPlaysOrReportsTheMissingDevice() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bell.wav"));
    writeWav(path);
    QtSound sound(5000);
    QStringList reasons;
    sound.playOnce(path, [&reasons](const QString& why) { reasons << why; });
    QVERIFY(reasons.isEmpty());
    if (QMediaDevices::audioOutputs().isEmpty()) {
        QTRY_COMPARE(reasons, QStringList{"there is no audio device"});
    } else {
        // Played to its end: the playing is done with and nothing was reported.
        QTRY_VERIFY(sound.children().isEmpty());
        QVERIFY(reasons.isEmpty());
    }
    QTest::qWait(100);
    QVERIFY(reasons.size() <= 1);
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
