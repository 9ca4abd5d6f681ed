#include "scheduler/scanrhythm.h"

namespace tw {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;

// The first multiple of `step` after `t`, counted from `origin` (floor division, so a moment
// before the origin works as well as one after it).
qint64 nextMultiple(qint64 t, qint64 origin, qint64 step) {
    const qint64 since = t - origin;
    qint64 steps = since / step;
    if (since % step != 0 && since < 0)
        --steps;
    return origin + (steps + 1) * step;
}

} // namespace

QDateTime ScanRhythm::nextTick(const QDateTime& now, int intervalMs) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    qint64 nextMs = 0;
    if (kMinuteMs % intervalMs == 0) {
        // Minutes of local time: whole multiples of the offset from UTC past any UTC minute.
        const qint64 offsetMs = qint64(now.offsetFromUtc()) * 1000;
        nextMs = nextMultiple(nowMs + offsetMs, 0, intervalMs) - offsetMs;
    } else {
        if (intervalMs != anchorInterval_) {
            anchorInterval_ = intervalMs;
            anchorMs_ = nowMs;
        }
        nextMs = nextMultiple(nowMs, anchorMs_, intervalMs);
    }
    return QDateTime::fromMSecsSinceEpoch(nextMs, now.timeSpec(), now.offsetFromUtc());
}

} // namespace tw
