#pragma once
// Starting a program detached from Tickwell: its own session, not our child (so it leaves no
// zombie and outlives us), no open file of ours but standard input, output and error.

#include "platform/errors.h"

#include <QStringList>

#include <sys/types.h>

namespace tw::x11 {

// The kind of start failure for an errno value of fork or exec.
LaunchFailure launchFailureOf(int error);

// Starts `argv[0]` (looked up on PATH when it has no slash) with `argv` and our environment,
// in which each "NAME=value" of `assignments` replaces or adds that variable, and returns its
// process id once the program has been executed. Throws LaunchError: kind
// FileNotFound for a missing file or path or a directory, OutOfMemory for ENOMEM and EAGAIN,
// Other for anything else (no permission, not executable).
pid_t spawnDetached(const QStringList& argv, const QStringList& assignments = {});

} // namespace tw::x11
