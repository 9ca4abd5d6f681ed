// The portal's keyboard session against a portal of version 2 (tests/tools/qtportalfrontend
// on a private bus): the consent is asked to be remembered, its restore token is kept in a file
// readable by its owner only and handed back next time, and a portal that never answers ends
// the request after the time-out with that cause.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/wayland/remotedesktop.h"
#include "waituntil.h"
#include "waylandsession.h"

using namespace tw;
using namespace tw::test;

class TestPortalConsent : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void consentIsRememberedByItsToken();
    void unansweredRequestEndsAtTheTimeout();

private:
    void startFrontend(const QStringList& arguments);
    void stopFrontend();
    QStringList record() const;

    QTemporaryDir dir_;
    QProcess bus_;
    QProcess frontend_;
};

void TestPortalConsent::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(privateBusConfig(dir_.filePath(QStringLiteral("bus"))));
    file.close();
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
    QVERIFY2(bus_.waitForStarted(10000), "dbus-daemon is not installed");
    QVERIFY(waitUntil([&] { return QFile::exists(dir_.filePath(QStringLiteral("bus"))); }, 10000));
    // Before anything in this process uses the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_.filePath(QStringLiteral("bus"))).toUtf8());
}

void TestPortalConsent::cleanupTestCase()
{
    stopFrontend();
    bus_.terminate();
    bus_.waitForFinished(5000);
}

void TestPortalConsent::startFrontend(const QStringList& arguments)
{
    stopFrontend();
    QFile::remove(dir_.filePath(QStringLiteral("record.txt")));
    frontend_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    frontend_.start(QStringLiteral(TICKWELL_TOOLS_DIR "/qtportalfrontend"),
                    QStringList{QStringLiteral("--record"), dir_.filePath(QStringLiteral("record.txt"))} + arguments);
    QVERIFY(frontend_.waitForStarted(10000));
    QVERIFY(frontend_.waitForReadyRead(10000));
    QCOMPARE(frontend_.readAll(), QByteArray("ready\n"));
}

void TestPortalConsent::stopFrontend()
{
    if (frontend_.state() == QProcess::NotRunning)
        return;
    frontend_.terminate();
    frontend_.waitForFinished(5000);
}

QStringList TestPortalConsent::record() const
{
    QFile file(dir_.filePath(QStringLiteral("record.txt")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                          : QStringList();
}

void TestPortalConsent::consentIsRememberedByItsToken()
{
    startFrontend({});
    const QString tokenFile = dir_.filePath(QStringLiteral("portal.token"));
    {
        wayland::RemoteDesktop portal(tokenFile, 10000);
        portal.open();
        QVERIFY(portal.isOpen());
        portal.send({{0x61, true}, {0x61, false}});
    }
    QCOMPARE(record(), (QStringList{QStringLiteral("CreateSession"),
                                    QStringLiteral("SelectDevices types=1 persist_mode=2 restore_token=-"),
                                    QStringLiteral("Start"), QStringLiteral("key 61 1"), QStringLiteral("key 61 0"),
                                    QStringLiteral("Close")}));
    QFile token(tokenFile);
    QVERIFY(token.open(QIODevice::ReadOnly));
    QCOMPARE(token.readAll(), QByteArray("token-1\n"));
    QCOMPARE(token.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The next session hands the token back and keeps the new one.
    wayland::RemoteDesktop again(tokenFile, 10000);
    again.open();
    again.close();
    QVERIFY2(record().contains(QStringLiteral("SelectDevices types=1 persist_mode=2 restore_token=token-1")),
             qPrintable(record().join(QLatin1Char('\n'))));
    token.close();
    QVERIFY(token.open(QIODevice::ReadOnly));
    QCOMPARE(token.readAll(), QByteArray("token-2\n"));
}

void TestPortalConsent::unansweredRequestEndsAtTheTimeout()
{
    startFrontend({QStringLiteral("--silent")});
    const QString tokenFile = dir_.filePath(QStringLiteral("unanswered.token"));
    wayland::RemoteDesktop portal(tokenFile, 1500);
    // Events keep being handled meanwhile.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(50);
    try {
        portal.open();
        QFAIL("a request that was never answered opened the session");
    } catch (const wayland::PortalError& e) {
        QVERIFY2(QByteArray(e.what()).contains("did not answer within 1 s"), e.what());
    }
    QVERIFY(!portal.isOpen());
    QVERIFY(ticks > 5);
    QVERIFY(record().contains(QStringLiteral("Start")));
    QVERIFY(!QFile::exists(tokenFile));
}

QTEST_GUILESS_MAIN(TestPortalConsent)
#include "tst_portalconsent.moc"
