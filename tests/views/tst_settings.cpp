// The keys of Settings.ini: defaults, interpretations, values that cannot be converted, and
// the options the properties dialog writes back.

#include "views/settings.h"

#include "filecontents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

namespace {

const QByteArray kNoFile;  // null: no Settings.ini

QByteArray inSection(const QByteArray& lines)
{
    return "[All Tasks]\n" + lines;
}

} // namespace

class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startupSettings_data();
    void startupSettings();
    void unconvertible_data();
    void unconvertible();
    void oneAfterTrimming_data();
    void oneAfterTrimming();
    void waylandOptions_data();
    void waylandOptions();
    void writtenOptionsReadBack();
    void writeOptionsKeepsOtherKeysAndComments();
    void writeOptionsReportsFailure();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString file_;
    void createFile(const QByteArray& contents);
};

void TstSettings::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    file_ = folder_->filePath(QStringLiteral("Settings.ini"));
}

void TstSettings::createFile(const QByteArray& contents)
{
    if (contents.isNull())
        return;
    QVERIFY(test::writeFileContents(file_, contents));
}

void TstSettings::startupSettings_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("retroScan");
    QTest::addColumn<bool>("advanceDate");
    QTest::addColumn<int>("intervalSeconds");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<bool>("appActivate");

    QTest::newRow("no file: defaults") << kNoFile << false << false << 30 << "None" << true;
    QTest::newRow("empty section: defaults") << inSection("") << false << false << 30 << "None" << true;
    QTest::newRow("Interval 10") << inSection("Interval=10\n") << false << false << 10 << "None" << true;
    QTest::newRow("Interval 120") << inSection("Interval=120\n") << false << false << 120 << "None" << true;
    QTest::newRow("Interval 0 stops the scan") << inSection("Interval=0\n") << false << false << 0 << "None" << true;
    QTest::newRow("largest Interval") << inSection("Interval=2147483\n") << false << false << 2147483 << "None"
                                      << true;
    QTest::newRow("blanks around numbers") << inSection("Interval= 15 \nRetroScan = 1 \nAdvanceDate =  1\n") << true
                                           << true << 15 << "None" << true;
    QTest::newRow("RetroScan 2 is on") << inSection("RetroScan=2\n") << true << false << 30 << "None" << true;
    QTest::newRow("RetroScan -1 is on") << inSection("RetroScan=-1\n") << true << false << 30 << "None" << true;
    QTest::newRow("RetroScan 0.0 is off") << inSection("RetroScan=0.0\n") << false << false << 30 << "None" << true;
    QTest::newRow("RetroScan 0.5 is on") << inSection("RetroScan=0.5\n") << true << false << 30 << "None" << true;
    QTest::newRow("RetroScan 0 with blanks is off") << inSection("RetroScan= 0 \n") << false << false << 30 << "None"
                                                   << true;
    QTest::newRow("RetroScan text is on") << inSection("RetroScan=on\n") << true << false << 30 << "None" << true;
    QTest::newRow("RetroScan text 'off' is on") << inSection("RetroScan=off\n") << true << false << 30 << "None"
                                                << true;
    QTest::newRow("RetroScan empty is on") << inSection("RetroScan=\n") << true << false << 30 << "None" << true;
    QTest::newRow("RetroScan blanks is on") << inSection("RetroScan=   \n") << true << false << 30 << "None" << true;
    QTest::newRow("RetroScan 0x0 is on") << inSection("RetroScan=0x0\n") << true << false << 30 << "None" << true;
    QTest::newRow("AdvanceDate 1") << inSection("AdvanceDate=1\n") << false << true << 30 << "None" << true;
    QTest::newRow("Sound as it stands") << inSection("Sound=/home/me/bell.wav\n") << false << false << 30
                                        << "/home/me/bell.wav" << true;
    QTest::newRow("Appactivate 0") << inSection("Appactivate=0\n") << false << false << 30 << "None" << false;
    QTest::newRow("Appactivate yes is off") << inSection("Appactivate=yes\n") << false << false << 30 << "None"
                                            << false;
    QTest::newRow("section spelled by the writer") << QByteArray("[All tasks]\nInterval=10\nRetroScan=1\n") << true
                                                   << false << 10 << "None" << true;
    QTest::newRow("keys in other case") << QByteArray("[ALL TASKS]\ninterval=10\nADVANCEDATE=1\nappActivate=0\n")
                                        << false << true << 10 << "None" << false;
    QTest::newRow("keys of another section") << QByteArray("[Other]\nInterval=10\n") << false << false << 30
                                             << "None" << true;
}

void TstSettings::startupSettings()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, retroScan);
    QFETCH(bool, advanceDate);
    QFETCH(int, intervalSeconds);
    QFETCH(QString, sound);
    QFETCH(bool, appActivate);
    createFile(contents);
    const settings::StartupSettings s = settings::readStartupSettings(file_);
    QCOMPARE(s.retroScan, retroScan);
    QCOMPARE(s.advanceDate, advanceDate);
    QCOMPARE(s.intervalSeconds, intervalSeconds);
    QCOMPARE(s.sound, sound);
    QCOMPARE(s.appActivate, appActivate);
}

void TstSettings::unconvertible_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("Interval text") << inSection("Interval=abc\n");
    QTest::newRow("Interval empty") << inSection("Interval=\n");
    QTest::newRow("Interval not whole") << inSection("Interval=1.5\n");
    QTest::newRow("Interval negative") << inSection("Interval=-1\n");
    QTest::newRow("Interval milliseconds overflow") << inSection("Interval=2147484\n");
    QTest::newRow("Interval beyond 32 bits") << inSection("Interval=99999999999\n");
    QTest::newRow("AdvanceDate text") << inSection("AdvanceDate=yes\n");
    QTest::newRow("AdvanceDate not whole") << inSection("AdvanceDate=1.5\n");
}

void TstSettings::unconvertible()
{
    QFETCH(QByteArray, contents);
    createFile(contents);
    QVERIFY_THROWS_EXCEPTION(settings::SettingsError, settings::readStartupSettings(file_));
}

void TstSettings::oneAfterTrimming_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("maintenance");
    QTest::addColumn<bool>("confirm");

    QTest::newRow("no file: both on") << kNoFile << true << true;
    QTest::newRow("both 0") << inSection("Maintenance=0\nConfirm=0\n") << false << false;
    QTest::newRow("blanks around 1") << inSection("Maintenance=  1 \nConfirm= 1\n") << true << true;
    QTest::newRow("2 is not 1") << inSection("Maintenance=2\nConfirm=2\n") << false << false;
    QTest::newRow("empty is not 1") << inSection("Maintenance=\nConfirm=\n") << false << false;
    QTest::newRow("text is not 1") << inSection("Maintenance=yes\nConfirm=true\n") << false << false;
}

void TstSettings::oneAfterTrimming()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, maintenance);
    QFETCH(bool, confirm);
    createFile(contents);
    QCOMPARE(settings::maintenanceRequested(file_), maintenance);
    QCOMPARE(settings::confirmOnClose(file_), confirm);
}

void TstSettings::waylandOptions_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("startUnderX11");
    QTest::addColumn<bool>("waylandPortal");
    QTest::newRow("no file: both on") << kNoFile << true << true;
    QTest::newRow("0 switches off") << inSection("StartUnderX11=0\nWaylandPortal= 0 \n") << false << false;
    QTest::newRow("1") << inSection("startunderx11=1\nwaylandportal=1\n") << true << true;
    QTest::newRow("each on its own") << inSection("StartUnderX11=1\nWaylandPortal=0\n") << true << false;
    QTest::newRow("a mistyped value leaves it on") << inSection("StartUnderX11=no\nWaylandPortal=\n") << true << true;
}

void TstSettings::waylandOptions()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, startUnderX11);
    QFETCH(bool, waylandPortal);
    createFile(contents);
    const settings::StartupSettings s = settings::readStartupSettings(file_);
    QCOMPARE(s.startUnderX11, startUnderX11);
    QCOMPARE(s.waylandPortal, waylandPortal);
}

void TstSettings::writtenOptionsReadBack()
{
    QVERIFY(settings::writeOptions(file_, {true, false, 120, QStringLiteral("None")}).isEmpty());
    QCOMPARE(test::fileContents(file_), QByteArray("[All tasks]\nRetroScan=1\nAdvanceDate=0\nInterval=120\nSound=None\n"
                                                   "StartUnderX11=1\nWaylandPortal=1\n"));
    settings::StartupSettings s = settings::readStartupSettings(file_);
    QCOMPARE(s.retroScan, true);
    QCOMPARE(s.advanceDate, false);
    QCOMPARE(s.intervalSeconds, 120);
    QCOMPARE(s.sound, QStringLiteral("None"));

    QVERIFY(settings::writeOptions(file_, {false, true, 0, QStringLiteral("/usr/share/sounds/a b.oga"), false, false})
                .isEmpty());
    s = settings::readStartupSettings(file_);
    QCOMPARE(s.startUnderX11, false);
    QCOMPARE(s.waylandPortal, false);
    QCOMPARE(s.retroScan, false);
    QCOMPARE(s.advanceDate, true);
    QCOMPARE(s.intervalSeconds, 0);
    QCOMPARE(s.sound, QStringLiteral("/usr/share/sounds/a b.oga"));
}

void TstSettings::writeOptionsKeepsOtherKeysAndComments()
{
    createFile("; edited by hand\n[All Tasks]\nMaintenance=0\nInterval=30\n# the bell\nSound=bell.wav\n");
    QVERIFY(settings::writeOptions(file_, {false, true, 45, QStringLiteral("gong.ogg")}).isEmpty());
    QCOMPARE(test::fileContents(file_), QByteArray("; edited by hand\n[All Tasks]\nMaintenance=0\nInterval=45\n# the bell\n"
                                           "Sound=gong.ogg\nRetroScan=0\nAdvanceDate=1\nStartUnderX11=1\nWaylandPortal=1\n"));
    QCOMPARE(settings::maintenanceRequested(file_), false);
    QCOMPARE(settings::readStartupSettings(file_).sound, QStringLiteral("gong.ogg"));
}

void TstSettings::writeOptionsReportsFailure()
{
    QVERIFY(QDir().mkdir(file_));
    // Every key is still attempted after a failure, and each failure is reported.
    QCOMPARE(settings::writeOptions(file_, {true, true, 30, QStringLiteral("None")}),
             (QStringList{"RetroScan", "AdvanceDate", "Interval", "Sound", "StartUnderX11", "WaylandPortal"}));
}

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
