#pragma once
// A sound server of the test's own: PulseAudio with a null sink (an audio output that plays
// into nothing) on a private socket. PULSE_SERVER points at it for as long as the object
// lives, so Qt Multimedia sees one audio device. Construct it before anything in the process
// asks for audio devices. The constructor throws std::runtime_error with the server's log
// when it cannot start, so a test on a machine without PulseAudio fails loudly.

#include <QProcess>
#include <QTemporaryDir>

namespace tw::test {

class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // What to put in PULSE_SERVER for a process that must find no sound server at all.
    static QByteArray nowhere();

private:
    QTemporaryDir dir_;
    QProcess server_;
};

} // namespace tw::test
