#pragma once
// The real program started by an end-to-end test, and waiting for what it does.

#include "waituntil.h"

#include <QProcess>
#include <QString>

namespace tw::test {

// Starts the program built with the tests on the program folder `folder`, on the X server
// `display`, in the C locale, its output forwarded to the test's. Returns false when it did not
// start (the reason is in program.errorString()).
bool startProgram(QProcess& program, const QString& folder, const QString& display);

} // namespace tw::test
