#pragma once
// When the scan's ticks fall, by the wall clock. A task is due in its minute only, so the
// ticks keep step with the clock rather than with each other: an interval that divides a
// minute puts them on whole multiples of it past the minute (:00 and :30 for 30 s), and a tick
// then comes within moments of each minute's start. Any other interval keeps the phase of the
// moment it was first asked for. Each tick is placed from the clock's time, so a suspend and
// resume, or a clock set by hand or by NTP, leaves the ticks in step from the next one on.

#include <QDateTime>

namespace tw {

class ScanRhythm {
public:
    // The first moment after `now` on which a tick of `intervalMs` (above 0) falls.
    QDateTime nextTick(const QDateTime& now, int intervalMs);

private:
    qint64 anchorMs_ = 0;  // for intervals that do not divide a minute: a moment a tick fell on
    int anchorInterval_ = 0;
};

// How many waiting tasks one tick starts at most, so that the windows and the scan's own label
// keep up between them, and the delay after a tick that left tasks waiting.
inline constexpr int kStartsPerTick = 25;
inline constexpr int kFollowUpTickMs = 1000;

} // namespace tw
