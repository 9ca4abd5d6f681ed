// The real sound seam on a machine without an audio device: the reminder's sound is reported
// as not played, once, and the call returns at once.

#include "platform/qtsound.h"
#include "soundserver.h"
#include "wavfile.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

class TestSoundNoDevice : public QObject {
    Q_OBJECT
private slots:
    // Before anything asks for audio devices: no sound server to be found.
    void initTestCase() { qputenv("PULSE_SERVER", test::SoundServer::nowhere()); }

    void missingDeviceIsReportedOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bell.wav"));
        test::writeWav(path);
        QtSound sound(5000);
        QStringList reasons;
        sound.playOnce(path, [&reasons](const QString& why) { reasons << why; });
        QVERIFY(reasons.isEmpty());
        QTRY_COMPARE(reasons, QStringList{"there is no audio device"});
        QVERIFY(QMediaDevices::audioOutputs().isEmpty());
        QTRY_VERIFY(sound.children().isEmpty());
        QCOMPARE(reasons.size(), 1);
    }
};

QTEST_MAIN(TestSoundNoDevice)
#include "tst_sound_nodevice.moc"
