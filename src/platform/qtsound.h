#pragma once
// The real sound seam: Qt Multimedia.

#include "platform/sound.h"

#include <QObject>

namespace tw {

// Qt Multimedia's QSoundEffect (WAV files) on the default audio output.
class QtSound : public QObject, public Sound {
    Q_OBJECT
public:
    // A file still loading after `loadTimeoutMs` counts as one that cannot be played.
    explicit QtSound(int loadTimeoutMs = 10000);
    void playOnce(const QString& path, Failed failed) override;

private:
    int loadTimeoutMs_;
};

} // namespace tw
