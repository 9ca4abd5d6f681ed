#pragma once
// Plays a sound file once, never blocking: playing starts in the background and the call
// returns at once. A file that cannot be played, or a machine without an audio device, is
// reported through the failure callback instead.

#include <QString>
#include <functional>

namespace tw {

class Sound {
public:
    virtual ~Sound() = default;
    // Why a sound was not played, in words for the activity log.
    using Failed = std::function<void(const QString& reason)>;
    // Starts playing `path` once. `failed` is called at most once, from the event loop, when
    // the file is missing, cannot be read or decoded, or there is no audio device.
    virtual void playOnce(const QString& path, Failed failed) = 0;
};

} // namespace tw
