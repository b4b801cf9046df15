// TimeStamp: a name, a date and a time, and their 41-byte stream record.
#include <quarn/core/errcode.hpp>
#include <quarn/intl/timestamp.hpp>
#include <quarn/stream/stream.hpp>

namespace {

constexpr ULONG kInvalidDate = 16010101;

String CutName(const String& name) {
    if (name.Len() <= TimeStamp::MAXNAMELEN) return name;
    return name.Copy(0, TimeStamp::MAXNAMELEN);
}

}  // namespace

TimeStamp::TimeStamp() {}

TimeStamp::TimeStamp(const String& name) : aName(CutName(name)) {}

TimeStamp::TimeStamp(const DateTime& time) : aTime(time) {}

TimeStamp::TimeStamp(const String& name, const DateTime& time)
    : aName(CutName(name)), aTime(time) {}

int TimeStamp::operator!=(const TimeStamp& r) const {
    return (aName == r.aName && aTime == r.aTime) ? 0 : 1;
}

BOOL TimeStamp::IsValid() const {
    return !(aTime.GetDate() == kInvalidDate && aTime.GetTime() == 0);
}

void TimeStamp::SetName(const String& name) {
    aName = CutName(name);
}

void TimeStamp::SetTime(const DateTime& time) {
    aTime = time;
}

void TimeStamp::MakeInvalid() {
    aName = String();
    aTime = DateTime(Date(kInvalidDate), Time(LONG(0)));
}

BOOL TimeStamp::Save(RkStream& stream) const {
    stream << aName;
    for (USHORT i = aName.Len(); i < MAXNAMELEN; ++i) stream << ' ';
    stream << LONG(aTime.GetDate()) << aTime.GetTime();
    return !IsErrorCodeError(stream.GetError());
}

BOOL TimeStamp::Load(RkStream& stream) {
    String name;
    stream >> name;
    if (name.Len() > MAXNAMELEN) {
        // No stamp writes a longer name: the record is damaged, and skipping back over the
        // difference would land inside the name.
        stream.SetError(ERRCODE_IO_WRONGFORMAT);
        MakeInvalid();
        return FALSE;
    }
    bool ended = stream.IsEof();
    if (name.Len() < MAXNAMELEN) stream.SeekRel(LONG(MAXNAMELEN - name.Len()));
    LONG date = 0, time = 0;
    stream >> date;
    ended = ended || stream.IsEof();
    stream >> time;
    ended = ended || stream.IsEof();
    // A record cut short is as unusable as one the stream failed to read.
    if (ended || IsErrorCodeError(stream.GetError())) {
        MakeInvalid();
        return FALSE;
    }
    aName = name;
    aTime = DateTime(Date(ULONG(date)), Time(time));
    return TRUE;
}
