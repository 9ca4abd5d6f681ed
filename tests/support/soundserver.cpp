#include "soundserver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <stdexcept>

namespace tw::test {

SoundServer::SoundServer() {
    if (!dir_.isValid())
        throw std::runtime_error("SoundServer: no temporary folder");
    const QString socket = dir_.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.remove(QStringLiteral("DISPLAY"));
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(dir_.filePath(QStringLiteral("pulseaudio.log")));
    // -n: no configuration file; only the two modules below.
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--load=module-null-sink"),
                   QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    if (!server_.waitForStarted(10000))
        throw std::runtime_error("SoundServer: pulseaudio did not start: " + server_.errorString().toStdString());
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(socket) && server_.state() == QProcess::Running && waited.elapsed() < 20000)
        QThread::msleep(20);
    if (!QFileInfo::exists(socket)) {
        server_.kill();
        server_.waitForFinished(5000);
        QFile log(dir_.filePath(QStringLiteral("pulseaudio.log")));
        const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        throw std::runtime_error("SoundServer: pulseaudio offers no socket: " + text.toStdString());
    }
    qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());
}

SoundServer::~SoundServer() {
    qunsetenv("PULSE_SERVER");
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

QByteArray SoundServer::nowhere() { return QByteArrayLiteral("unix:/nonexistent/tickwell-test/native"); }

} // namespace tw::test
