#pragma once
// The real program started by an end-to-end test, and waiting for what it does.

#include "waituntil.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tw::test {

// Starts the program built with the tests on the program folder `folder`, on the X server
// `display`, in the C locale, its output forwarded to the test's. Returns false when it did not
// start (the reason is in program.errorString()).
bool startProgram(QProcess& program, const QString& folder, const QString& display);

// Runs an X client tool (xdotool, xprop) to its end and returns what it printed, trimmed;
// empty when it did not finish within 10 seconds.
QString runTool(const QString& program, const QStringList& arguments);

// The ids, in decimal, of the windows whose title is exactly `title`: only those on screen
// unless `includeHidden`.
QStringList windowsTitled(const QString& title, bool includeHidden = false);

} // namespace tw::test
