#include "sessionbus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <stdexcept>

namespace tw::test {

SessionBus::SessionBus() {
    if (!dir_.isValid())
        throw std::runtime_error("SessionBus: no temporary folder");
    const QString socket = dir_.filePath(QStringLiteral("bus"));
    const QString log = dir_.filePath(QStringLiteral("dbus-daemon.log"));
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.setStandardOutputFile(log);
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--address=unix:path=") + socket});
    if (!daemon_.waitForStarted(10000))
        throw std::runtime_error("SessionBus: dbus-daemon did not start: " + daemon_.errorString().toStdString());
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(socket) && daemon_.state() == QProcess::Running && waited.elapsed() < 20000)
        QThread::msleep(20);
    if (!QFileInfo::exists(socket)) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
        QFile file(log);
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        throw std::runtime_error("SessionBus: dbus-daemon offers no socket: " + text.toStdString());
    }
    address_ = QStringLiteral("unix:path=") + socket;
    hadPrevious_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    previous_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLocal8Bit());
}

SessionBus::~SessionBus() {
    if (hadPrevious_)
        qputenv("DBUS_SESSION_BUS_ADDRESS", previous_);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

QByteArray SessionBus::nowhere() { return QByteArrayLiteral("unix:path=/nonexistent/tickwell-test/bus"); }

} // namespace tw::test
