#include "views/settings.h"

#include "platform/profile.h"

#include <initializer_list>
#include <utility>
#include <limits>

namespace tw::settings {

namespace {

QString readKey(const QString& file, const char* key, const char* defaultValue)
{
    return profile::readString(file, QLatin1String(kReadSection), QLatin1String(key),
                               QLatin1String(defaultValue));
}

bool isOne(const QString& value)
{
    return value.trimmed() == QLatin1String("1");
}

[[noreturn]] void cannotConvert(const char* key, const QString& value)
{
    throw SettingsError(QStringLiteral("The setting %1 \"%2\" cannot be converted.")
                            .arg(QLatin1String(key), value)
                            .toStdString());
}

// "numeric value 0: off; anything else: on": only a number equal to 0 switches it off, so an
// empty or mistyped value leaves the check on rather than ending the start.
bool onUnlessZero(const QString& value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    return !(ok && number == 0.0);
}

// "integer value 0: off; anything else: on".
bool integerNotZero(const char* key, const QString& value)
{
    bool ok = false;
    const qlonglong number = value.trimmed().toLongLong(&ok);
    if (!ok)
        cannotConvert(key, value);
    return number != 0;
}

// Whole seconds whose milliseconds still fit the timer's 32-bit interval.
qint32 intervalSeconds(const char* key, const QString& value)
{
    constexpr qint32 kMaxSeconds = std::numeric_limits<qint32>::max() / 1000;
    bool ok = false;
    const qint32 seconds = value.trimmed().toInt(&ok);
    if (!ok || seconds < 0 || seconds > kMaxSeconds)
        cannotConvert(key, value);
    return seconds;
}

bool writeKey(const QString& file, const char* key, const QString& value)
{
    return profile::writeString(file, QLatin1String(kWriteSection), QLatin1String(key), value);
}

// Writes each key in turn; a write that fails does not stop the next one. Returns the keys
// whose write failed.
QStringList writeKeys(const QString& file, std::initializer_list<std::pair<const char*, QString>> values)
{
    QStringList failed;
    for (const auto& [key, value] : values)
        if (!writeKey(file, key, value))
            failed << QLatin1String(key);
    return failed;
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

bool maintenanceRequested(const QString& file)
{
    return isOne(readKey(file, "Maintenance", "1"));
}

StartupSettings readStartupSettings(const QString& file)
{
    StartupSettings s;
    s.retroScan = onUnlessZero(readKey(file, "RetroScan", "0"));
    s.advanceDate = integerNotZero("AdvanceDate", readKey(file, "AdvanceDate", "0"));
    s.intervalSeconds = intervalSeconds("Interval", readKey(file, "Interval", "30"));
    s.sound = readKey(file, "Sound", "None");
    s.appActivate = isOne(readKey(file, "Appactivate", "1"));
    s.startUnderX11 = onUnlessZero(readKey(file, "StartUnderX11", "1"));
    s.waylandPortal = onUnlessZero(readKey(file, "WaylandPortal", "1"));
    return s;
}

bool confirmOnClose(const QString& file)
{
    return isOne(readKey(file, "Confirm", "1"));
}

bool minimizeToTray(const QString& file)
{
    return isOne(readKey(file, "MinimizeToTray", "1"));
}

QStringList writeFirstStartSettings(const QString& file)
{
    const QString one = QStringLiteral("1");
    return writeKeys(file, {{"Maintenance", one},
                            {"RetroScan", one},
                            {"AdvanceDate", QStringLiteral("0")},
                            {"Interval", QStringLiteral("30")},
                            {"Sound", QStringLiteral("None")},
                            {"Appactivate", one},
                            {"Confirm", one},
                            {"StartUnderX11", one},
                            {"WaylandPortal", one},
                            {"MinimizeToTray", one}});
}

QStringList writeOptions(const QString& file, const Options& options)
{
    return writeKeys(file, {{"RetroScan", flagText(options.retroScan)},
                            {"AdvanceDate", flagText(options.advanceDate)},
                            {"Interval", QString::number(options.intervalSeconds)},
                            {"Sound", options.sound},
                            {"StartUnderX11", flagText(options.startUnderX11)},
                            {"WaylandPortal", flagText(options.waylandPortal)}});
}

} // namespace tw::settings
