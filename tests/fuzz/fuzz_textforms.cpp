// Fuzz target: the date and time text parsers.
// Properties: a date that parseDate reads from any text is written as "mm/dd/yy" and read back
// as the same date when its year lies in the two-digit window around today; a time that
// parseTime reads is written as "hh:nn AM/PM" and read back as the same hour and minute. Every
// date of the window and every minute of the day make that round trip too.

#include "store/textforms.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The input's first bytes as a number, consumed.
std::uint32_t take(const std::uint8_t*& data, std::size_t& size)
{
    std::uint32_t n = 0;
    const std::size_t count = size < 4 ? size : 4;
    std::memcpy(&n, data, count);
    data += count;
    size -= count;
    return n;
}

bool inWindow(const QDate& date, const QDate& today)
{
    return date.year() >= today.year() - 50 && date.year() <= today.year() + 49;
}

void requireDateRoundTrip(const QDate& date, const QDate& today)
{
    if (!inWindow(date, today))
        return;
    const std::optional<QDate> back = tw::textforms::parseDate(tw::textforms::dateMmDdYy(date), today);
    if (!back || *back != date)
        std::abort();
}

void requireTimeRoundTrip(const QTime& time)
{
    const std::optional<QTime> back = tw::textforms::parseTime(tw::textforms::timeHhNnAmPm(time));
    if (!back || *back != QTime(time.hour(), time.minute()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Today lies in the years 100 to 9899, as any clock the program meets.
    const QDate first(100, 1, 1);
    const QDate today = first.addDays(take(data, size) % 3615000);
    const QDate date = today.addDays(static_cast<qint64>(take(data, size) % 73000) - 36500);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(take(data, size) % 86400000));
    requireDateRoundTrip(date, today);
    requireTimeRoundTrip(time);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<QDate> parsed = tw::textforms::parseDate(text, today)) {
        if (!parsed->isValid())
            std::abort();
        requireDateRoundTrip(*parsed, today);
    }
    if (const std::optional<QTime> parsed = tw::textforms::parseTime(text)) {
        if (!parsed->isValid())
            std::abort();
        requireTimeRoundTrip(*parsed);
    }
    return 0;
}
