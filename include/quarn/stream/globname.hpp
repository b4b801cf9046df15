// RkGlobalName: a 16-byte class identifier in the layout of a GUID, and RkGlobalNameList.
//
// A name is a handle to one shared, counted block, so copies are cheap; every change first gives
// the handle a block of its own.  All empty (all-zero) names share one static block that is
// never freed.  Names have a 16-byte stream form (data1, data2 and data3 in the stream's number
// format, then the eight bytes of data4), a hyphenated 36-character text that MakeId parses, a
// constructor-argument text, an ordering and an increment.
//
//   RkGlobalName aName;
//   if (!aName.MakeId("6ba7b810-9dad-11d1-80b4-00c04fd430c8")) ...   // FALSE: malformed
//   String aText = aName.GetHexName();    // "6BA7B810-9DAD-11D1-80b4-00c04fd430c8"
//   aStream << aName;                      // 16 bytes
//   RkGlobalNameList aList;
//   aList.Append(aName);
//   BOOL b = aList.Has(aName);             // TRUE
//
// Counts are plain counters: a name and its copies are used by one thread at a time.  Stream
// failures are those of the stream (GetError, IsEof); a short read leaves the fields partly read.
#ifndef QUARN_STREAM_GLOBNAME_HPP
#define QUARN_STREAM_GLOBNAME_HPP

#include <quarn/core/container.hpp>
#include <quarn/core/string.hpp>
#include <quarn/core/types.hpp>

class RkStream;

// The 16 bytes of an identifier, in memory order.
struct GUID {
    ULONG Data1;
    USHORT Data2;
    USHORT Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

// The shared block of a name: the identifier and the number of handles and list entries that
// share it.
struct RkGlobalNameData {
    GUID aGuid;
    ULONG nRefCount;
};

class RkGlobalName {
public:
    // The shared empty name.
    RkGlobalName();
    explicit RkGlobalName(const GUID& rGuid);
    RkGlobalName(ULONG nData1, USHORT nData2, USHORT nData3, BYTE b8, BYTE b9, BYTE b10, BYTE b11,
                 BYTE b12, BYTE b13, BYTE b14, BYTE b15);
    RkGlobalName(const RkGlobalName& rName);
    ~RkGlobalName();
    RkGlobalName& operator=(const RkGlobalName& rName);

    // All 16 bytes equal.
    BOOL operator==(const RkGlobalName& rName) const;
    BOOL operator!=(const RkGlobalName& rName) const { return !(*this == rName); }
    // Orders by data3, then the bytes of data4, then data2, then data1.
    BOOL operator<(const RkGlobalName& rName) const;
    // Adds to data1; when that wraps around, data2 goes up by 1.
    RkGlobalName& operator+=(ULONG n);

    // Takes the 16 bytes at pMemory (the GUID layout).
    void MakeFromMemory(const void* pMemory);
    // Parses the hyphenated form (hex digits in either case).  A text that is not 36
    // characters long, lacks a '-' at 8, 13, 18 or 23, or has a non-hex digit elsewhere gives
    // FALSE and leaves the name unchanged.
    BOOL MakeId(const String& rText);
    // "XXXXXXXX-XXXX-XXXX-xxxx-xxxxxxxxxxxx": the first three groups in upper-case hex
    // digits, the last two in lower case.
    String GetHexName() const;
    // "0xXXXXXXXX,0xXXXX,0xXXXX,0xxx,0xxx,..." with the eight bytes of data4 in lower case.
    String GetctorName() const;

    const GUID& GetGUID() const { return mpData->aGuid; }
    // The block this handle shares: two names share exactly when these are equal.
    const RkGlobalNameData* GetData() const { return mpData; }
    // The one block of every empty name.
    static const RkGlobalNameData* GetEmptyData();

private:
    friend class RkGlobalNameList;
    friend RkStream& operator>>(RkStream& rStream, RkGlobalName& rName);

    explicit RkGlobalName(RkGlobalNameData* pData);
    void ImplMakeUnique();
    static void ImplAcquire(RkGlobalNameData* pData) { ++pData->nRefCount; }
    static void ImplRelease(RkGlobalNameData* pData);

    RkGlobalNameData* mpData;
};

RkStream& operator<<(RkStream& rStream, const RkGlobalName& rName);
RkStream& operator>>(RkStream& rStream, RkGlobalName& rName);

// A list of names; each entry shares a name's block and holds one count of it.
class RkGlobalNameList {
public:
    RkGlobalNameList();
    RkGlobalNameList(const RkGlobalNameList&) = delete;
    RkGlobalNameList& operator=(const RkGlobalNameList&) = delete;
    // Releases the entries from the last to the first.
    ~RkGlobalNameList();

    void Append(const RkGlobalName& rName);
    ULONG Count() const { return maList.Count(); }
    // The name at nPos (sharing the entry's block); the empty name for a position past the end.
    RkGlobalName GetObject(ULONG nPos) const;
    // TRUE when an entry equals rName (searched from the last entry backwards).
    BOOL Has(const RkGlobalName& rName) const;

private:
    Container maList;
};

#endif
