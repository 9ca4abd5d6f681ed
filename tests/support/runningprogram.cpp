#include "runningprogram.h"

#include <QProcessEnvironment>

namespace tw::test {

bool startProgram(QProcess& program, const QString& folder, const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TICKWELL_HOME"), folder);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TICKWELL_BINARY), QStringList());
    return program.waitForStarted(10000);
}

} // namespace tw::test
