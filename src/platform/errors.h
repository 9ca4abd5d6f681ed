#pragma once
// The kinds of error that cross the seams. Each operation that can fail catches them in
// its one error path and picks the message by kind.

#include <stdexcept>
#include <string>

namespace tw {

// What a store failure was, where the database engine says so; Other for the rest (a missing
// record, a value that cannot be read).
enum class StoreFailure { Other, Locked, DiskFull, ReadOnly, Damaged, Unreadable, Missing };

// A database or record failure: a file that cannot be opened, a missing record, a failed commit.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    StoreError(StoreFailure kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    StoreFailure kind() const { return kind_; }

private:
    StoreFailure kind_ = StoreFailure::Other;
};

// Why a program could not be started; selects the message of the scan's error path.
enum class LaunchFailure { FileNotFound, OutOfMemory, Other };

// A failure of program control: starting, activating a window, sending keys, no display.
class LaunchError : public std::runtime_error {
public:
    LaunchError(LaunchFailure kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    LaunchFailure kind() const { return kind_; }

private:
    LaunchFailure kind_;
};

} // namespace tw
