#pragma once
// Helper processes of the tests (an X server, a message bus): started with their output in a
// log file, waited for with a time limit.

#include <QString>

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tw::test {

// Starts `args` (found on PATH) with standard output and error going to `logPath`; `passFd`,
// when not -1, is handed to the child as descriptor `childFd`. Throws std::runtime_error when
// it cannot be started.
pid_t spawnLogged(const std::vector<std::string>& args, const QString& logPath, int passFd = -1,
                  int childFd = -1);

// Starts `args` as spawnLogged does, with the writing end of a pipe as a descriptor whose
// number replaces each "{fd}" in the arguments, and reads the first line the child writes
// there, for up to 20 seconds (an empty text when none came). `pid` is set to the child's.
std::string spawnForLine(std::vector<std::string> args, const QString& logPath, pid_t& pid);

// Waits for `pid` up to `timeout`; returns its exit status, or -1 when it is still running.
int waitFor(pid_t pid, std::chrono::milliseconds timeout);

// Ends `pid` (SIGTERM, then SIGKILL after 5 s) and reaps it; sets it to -1. Nothing for -1.
void stopChild(pid_t& pid);

} // namespace tw::test
