#pragma once
// The tasks a scan found due and has not started yet, in due order: next date, next time, then
// the record's key. A scan starts a limited number of them per tick and leaves the rest for the
// ticks that follow; a task waiting here runs even when its minute has passed meanwhile.

#include <QDate>
#include <QSet>
#include <QTime>
#include <optional>
#include <set>
#include <tuple>

namespace tw {

struct DueTask {
    QDate date;  // NEXTDATE and NEXTTIME when it was found due: a record changed since is not run
    QTime time;
    qint64 id = -1;

    bool operator<(const DueTask& o) const {
        return std::tuple(date.toJulianDay(), time.msecsSinceStartOfDay(), id) <
               std::tuple(o.date.toJulianDay(), o.time.msecsSinceStartOfDay(), o.id);
    }
};

class RunQueue {
public:
    // Adds `task` unless its record is waiting already.
    void add(const DueTask& task) {
        if (ids_.contains(task.id))
            return;
        ids_.insert(task.id);
        tasks_.insert(task);
    }
    bool contains(qint64 id) const { return ids_.contains(id); }
    bool isEmpty() const { return tasks_.empty(); }
    int size() const { return int(tasks_.size()); }
    // Removes and returns the first task in due order.
    std::optional<DueTask> takeFirst() {
        if (tasks_.empty())
            return std::nullopt;
        const DueTask first = *tasks_.begin();
        tasks_.erase(tasks_.begin());
        ids_.remove(first.id);
        return first;
    }
    void clear() {
        tasks_.clear();
        ids_.clear();
    }

private:
    std::set<DueTask> tasks_;
    QSet<qint64> ids_;
};

} // namespace tw
