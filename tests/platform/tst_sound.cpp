// The real sound seam on a sound server of the test's own: it returns at once, plays a sound
// to its end, and reports, once, a file that is missing and one that is no sound.

#include "platform/qtsound.h"
#include "soundserver.h"
#include "wavfile.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tw;

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        try {
            server_ = std::make_unique<test::SoundServer>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QCOMPARE(QMediaDevices::audioOutputs().size(), 1);
    }
    void cleanupTestCase() { server_.reset(); }

    void unplayableFileIsReportedOnceAndLater_data();
    void unplayableFileIsReportedOnceAndLater();
    void aSoundPlaysToItsEnd();

private:
    std::unique_ptr<test::SoundServer> server_;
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

void TestSound::aSoundPlaysToItsEnd() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bell.wav"));
    test::writeWav(path);
    QtSound sound(5000);
    QStringList reasons;
    sound.playOnce(path, [&reasons](const QString& why) { reasons << why; });
    QCOMPARE(sound.children().size(), 1);  // playing
    // Once played, the playing is done with and nothing was reported.
    QTRY_VERIFY(sound.children().isEmpty());
    QVERIFY(reasons.isEmpty());
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
