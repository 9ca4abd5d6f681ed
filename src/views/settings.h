#pragma once
// The keys of Settings.ini (section "All Tasks"), their defaults and how their texts are read.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <stdexcept>

namespace tw::settings {

// Section names are matched without regard to case: these two are the same section.
inline constexpr const char* kReadSection = "All Tasks";
inline constexpr const char* kWriteSection = "All tasks";

// A settings value that cannot be converted to what its key needs.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Maintenance (default "1"): compact the database at this start when it is 1 after trimming.
bool maintenanceRequested(const QString& file);

// The values start-up reads.
struct StartupSettings {
    bool retroScan = false;     // RetroScan, default "0": off only for a numeric value 0
    bool advanceDate = false;   // AdvanceDate, default "0": integer value not 0
    qint32 intervalSeconds = 30;  // Interval, default "30": whole seconds, 0 stops the scan
    QString sound;              // Sound, default "None": the text itself
    bool appActivate = true;    // Appactivate, default "1": 1 after trimming
    bool startUnderX11 = true;  // StartUnderX11, default "1": off only for a numeric value 0
    bool waylandPortal = true;  // WaylandPortal, default "1": off only for a numeric value 0
};

// Reads the start-up values. Throws SettingsError for an AdvanceDate that is not a whole number, and for an Interval that is not a whole number from 0 up to the largest count of
// seconds whose milliseconds fit a 32-bit integer.
StartupSettings readStartupSettings(const QString& file);

// Confirm (default "1"): ask before closing the main window when it is 1 after trimming.
bool confirmOnClose(const QString& file);

// MinimizeToTray (default "1"): minimising the main window hides it to the tray, when the
// desktop has one, if it is 1 after trimming.
bool minimizeToTray(const QString& file);

// Writes the settings file of a new program folder: every key with its default, except
// RetroScan "1", so that a new user hears of tasks missed while Tickwell was not running.
// Returns the keys whose write failed.
QStringList writeFirstStartSettings(const QString& file);

// What the properties dialog's OK writes.
struct Options {
    bool retroScan = false;
    bool advanceDate = false;
    qint32 intervalSeconds = 30;
    QString sound = QStringLiteral("None");  // a file name, or "None"
    bool startUnderX11 = true;
    bool waylandPortal = true;
};

// Writes RetroScan and AdvanceDate ("1" or "0"), Interval (whole seconds), Sound, and
// StartUnderX11 and WaylandPortal ("1" or "0"), in this order. A write that fails does not stop the next one. Returns the keys whose write failed.
QStringList writeOptions(const QString& file, const Options& options);

} // namespace tw::settings
