// Named points in time with a fixed-size stream record.
//
// A `TimeStamp` is a short name (at most 31 characters; every operation that stores a name cuts
// it there), a date and a time.  Clients record with it when something was made or changed and
// keep it in a stream as a 41-byte record:
//
//   offset  size  content
//   0       2     name length L, the stream's String form
//   2       L     the name's bytes in the stream character set
//   2 + L   31-L  spaces filling the name to 31 bytes
//   33      4     packed date, signed 32-bit in the stream's number format
//   37      4     packed time, signed 32-bit in the stream's number format
//
// The fill is counted from the name's length in memory, so a stream that converts the name to
// a character set of another length makes the record grow or shrink by the difference.
//
//   TimeStamp stamp(String("built"));       // now
//   stamp.Save(stream);
//   ...
//   TimeStamp back;
//   if (!back.Load(stream)) ...             // back is now the invalid stamp
//
// The invalid stamp is the date 1601-01-01 with the time 0; IsValid reports it.
#ifndef QUARN_INTL_TIMESTAMP_HPP
#define QUARN_INTL_TIMESTAMP_HPP

#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>
#include <quarn/intl/time.hpp>

class RkStream;

class TimeStamp {
public:
    // The longest name a stamp keeps.
    static constexpr USHORT MAXNAMELEN = 31;

    // An empty name and now, from one reading of the clock.
    TimeStamp();
    // The name, cut to 31 characters, and now.
    explicit TimeStamp(const String& name);
    // An empty name and the given date and time.
    explicit TimeStamp(const DateTime& time);
    TimeStamp(const String& name, const DateTime& time);

    // 1 unless names, dates and times are all equal.
    int operator!=(const TimeStamp& r) const;
    // False only for the invalid stamp: date 16010101 with time 0.
    BOOL IsValid() const;

    void SetName(const String& name);  // cut to 31 characters
    void SetTime(const DateTime& time);
    const String& GetName() const { return aName; }
    const DateTime& GetTime() const { return aTime; }

    // Writes the record.  True when the stream's error word afterwards is no error (0 or a
    // warning); the stream keeps its first error.
    BOOL Save(RkStream& stream) const;
    // Reads the record.  False, leaving the invalid stamp with an empty name, when the stream
    // reports an error, when the record ends early (end of file), or when the stored name is
    // longer than 31 bytes, which no stamp writes: the stream's error word then gets 0xF15
    // (ERRCODE_IO_WRONGFORMAT) unless it holds an error already.
    BOOL Load(RkStream& stream);

private:
    void MakeInvalid();

    String aName;
    DateTime aTime;
};

#endif
