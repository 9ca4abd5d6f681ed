#include "runningprogram.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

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

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QStringList windowsTitled(const QString& title, bool includeHidden) {
    QStringList arguments{QStringLiteral("search")};
    if (!includeHidden)
        arguments << QStringLiteral("--onlyvisible");
    arguments << QStringLiteral("--name") << QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    const QString found = runTool(QStringLiteral("xdotool"), arguments);
    return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
}

} // namespace tw::test
