#pragma once
// The day grid of a month calendar (QCalendarWidget) as assistive technology reads it: each
// day by its full date ("Monday, December 21, 2026"), each weekday title by its full name,
// the current day as the focused cell. Qt's own reading gives bare numbers ("21").

namespace tw {

// From now on the day grid of every month calendar reads this way. Call it before the first
// calendar is made.
void readCalendarDaysAsDates();

} // namespace tw
