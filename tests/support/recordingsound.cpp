#include "recordingsound.h"

#include <QTimer>

namespace tw::test {

void RecordingSound::playOnce(const QString& path, Failed failed) {
    played << path;
    if (failWith.isEmpty())
        return;
    QTimer::singleShot(0, this, [failed = std::move(failed), reason = failWith] {
        if (failed)
            failed(reason);
    });
}

} // namespace tw::test
