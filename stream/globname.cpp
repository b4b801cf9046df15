// Class identifiers: the shared blocks, the text forms and the stream form.
#include <quarn/stream/globname.hpp>
#include <quarn/stream/stream.hpp>

#include <cstdio>
#include <cstring>

namespace {

// The block of every empty name.  Its count starts at 1, so that no release of a handle ever
// brings it to 0, and its 32-bit count does not wrap at 65536 handles as a 16-bit one would;
// the release never frees it in any case.
RkGlobalNameData aEmptyData = {{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, 1};

RkGlobalNameData* NewData(const GUID& rGuid) {
    RkGlobalNameData* p = new RkGlobalNameData;
    p->aGuid = rGuid;
    // The count of 1 belongs to the handle being built, so callers store the pointer without
    // acquiring it again.
    p->nRefCount = 1;
    return p;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // No digit has a negative value, so -1 cannot be mistaken for one.
    return -1;
}

// Reads nDigits hex digits at p; FALSE at the first character that is none.
bool ReadHex(const char* p, int nDigits, ULONG& rValue) {
    // Collected locally, so rValue keeps its old value when a character fails.
    ULONG n = 0;
    for (int i = 0; i < nDigits; ++i) {
        int d = HexValue(p[i]);
        if (d < 0) return false;
        // "1F" gives 1, then 1 << 4 | 15 = 31. Eight digits just fill 32 bits; more would push the
        // first ones out.
        n = n << 4 | ULONG(d);
    }
    rValue = n;
    return true;
}

}  // namespace

// ---- RkGlobalName ---------------------------------------------------------------------------

RkGlobalName::RkGlobalName() : mpData(&aEmptyData) { ImplAcquire(mpData); }

RkGlobalName::RkGlobalName(const GUID& rGuid) : mpData(NewData(rGuid)) {}

RkGlobalName::RkGlobalName(ULONG nData1, USHORT nData2, USHORT nData3, BYTE b8, BYTE b9, BYTE b10,
                           BYTE b11, BYTE b12, BYTE b13, BYTE b14, BYTE b15) {
    GUID aGuid = {nData1, nData2, nData3, {b8, b9, b10, b11, b12, b13, b14, b15}};
    mpData = NewData(aGuid);
}

RkGlobalName::RkGlobalName(const RkGlobalName& rName) : mpData(rName.mpData) {
    ImplAcquire(mpData);
}

// Shares an existing block and takes a reference of its own, unlike the constructors that get a
// fresh block from NewData.
RkGlobalName::RkGlobalName(RkGlobalNameData* pData) : mpData(pData) { ImplAcquire(mpData); }

RkGlobalName::~RkGlobalName() { ImplRelease(mpData); }

void RkGlobalName::ImplRelease(RkGlobalNameData* pData) {
    if (pData == &aEmptyData) {
        // The count of the static block stops at 1, however many releases arrive.
        if (pData->nRefCount > 1) --pData->nRefCount;
        return;
    }
    if (--pData->nRefCount == 0) delete pData;
}

RkGlobalName& RkGlobalName::operator=(const RkGlobalName& rName) {
    // Acquire comes before release: on self-assignment with a count of 1, releasing first would
    // delete the block that is about to be kept.
    ImplAcquire(rName.mpData);
    ImplRelease(mpData);
    mpData = rName.mpData;
    return *this;
}

const RkGlobalNameData* RkGlobalName::GetEmptyData() { return &aEmptyData; }

// Every method that writes into the block calls this first, so other handles on the same block
// keep their value. A count of 1 on an allocated block means it can be changed in place.
void RkGlobalName::ImplMakeUnique() {
    // The static block is never written, whatever its count.
    if (mpData->nRefCount >= 2 || mpData == &aEmptyData) {
        RkGlobalNameData* pOld = mpData;
        mpData = NewData(pOld->aGuid);
        // Released only after the copy, which still reads the old block.
        ImplRelease(pOld);
    }
}

// Compares the values, so two handles with separate blocks can be equal.
BOOL RkGlobalName::operator==(const RkGlobalName& rName) const {
    const GUID& a = mpData->aGuid;
    const GUID& b = rName.mpData->aGuid;
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, 8) == 0;
}

// Orders by Data3, then Data4, then Data2 and last Data1, which is not the order of the text form.
// With the rest equal, Data1 = 2, Data2 = 1 sorts before Data1 = 1, Data2 = 2.
BOOL RkGlobalName::operator<(const RkGlobalName& rName) const {
    const GUID& a = mpData->aGuid;
    const GUID& b = rName.mpData->aGuid;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    return a.Data1 < b.Data1;
}

RkGlobalName& RkGlobalName::operator+=(ULONG n) {
    ImplMakeUnique();
    GUID& r = mpData->aGuid;
    ULONG nOld = r.Data1;
    r.Data1 = nOld + n;
    // An unsigned sum smaller than its start has wrapped: 0xFFFFFFFF + 1 gives 0 and carries 1
    // into Data2. A wrap of Data2 is not carried further.
    if (r.Data1 < nOld) r.Data2 = USHORT(r.Data2 + 1);
    return *this;
}

void RkGlobalName::MakeFromMemory(const void* pMemory) {
    ImplMakeUnique();
    // Takes the bytes in the machine's own layout, without the ordering that the stream operators
    // apply; pMemory must supply sizeof(GUID) bytes.
    std::memcpy(&mpData->aGuid, pMemory, sizeof(GUID));
}

BOOL RkGlobalName::MakeId(const String& rText) {
    const char* p = rText.GetBuffer();
    // The length is tested first, so the dash positions and all later reads lie inside the text.
    if (rText.Len() != 36 || p[8] != '-' || p[13] != '-' || p[18] != '-' || p[23] != '-')
        return FALSE;
    // Parsed into a local value, so a malformed text leaves the name unchanged.
    GUID aGuid;
    ULONG n;
    if (!ReadHex(p, 8, n)) return FALSE;
    aGuid.Data1 = n;
    if (!ReadHex(p + 9, 4, n)) return FALSE;
    aGuid.Data2 = USHORT(n);
    if (!ReadHex(p + 14, 4, n)) return FALSE;
    aGuid.Data3 = USHORT(n);
    // Two bytes are read from 19 to 22, then i == 2 steps over the dash at 23 and the rest starts
    // at 24.
    const char* q = p + 19;
    for (int i = 0; i < 8; ++i) {
        if (i == 2) ++q;  // the '-' inside the data4 group
        if (!ReadHex(q, 2, n)) return FALSE;
        aGuid.Data4[i] = BYTE(n);
        q += 2;
    }
    ImplMakeUnique();
    mpData->aGuid = aGuid;
    return TRUE;
}

String RkGlobalName::GetHexName() const {
    const GUID& r = mpData->aGuid;
    // The text has 36 characters and a terminator. The first three groups are upper case and the
    // rest lower; MakeId accepts both.
    char a[40];
    int n = std::snprintf(a, sizeof a, "%8.8X-%4.4X-%4.4X-%2.2x%2.2x-%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x",
                          unsigned(r.Data1), unsigned(r.Data2), unsigned(r.Data3), r.Data4[0],
                          r.Data4[1], r.Data4[2], r.Data4[3], r.Data4[4], r.Data4[5], r.Data4[6],
                          r.Data4[7]);
    return String(a, USHORT(n));
}

String RkGlobalName::GetctorName() const {
    const GUID& r = mpData->aGuid;
    // The text has 10 + 2 * 7 + 8 * 5 = 64 characters, well within the buffer.
    char a[96];
    int n = std::snprintf(a, sizeof a,
                          "0x%8.8X,0x%4.4X,0x%4.4X,0x%2.2x,0x%2.2x,0x%2.2x,0x%2.2x,0x%2.2x,0x%2.2x,"
                          "0x%2.2x,0x%2.2x",
                          unsigned(r.Data1), unsigned(r.Data2), unsigned(r.Data3), r.Data4[0],
                          r.Data4[1], r.Data4[2], r.Data4[3], r.Data4[4], r.Data4[5], r.Data4[6],
                          r.Data4[7]);
    return String(a, USHORT(n));
}

RkStream& operator<<(RkStream& rStream, const RkGlobalName& rName) {
    const GUID& r = rName.GetGUID();
    rStream.WriteOrdered(&r.Data1, 4);
    rStream.WriteOrdered(&r.Data2, 2);
    rStream.WriteOrdered(&r.Data3, 2);
    // Single bytes have no byte order, so only the three numeric fields use the ordered calls.
    // operator>> must read in this same sequence.
    rStream.Write(r.Data4, 8);
    return rStream;
}

RkStream& operator>>(RkStream& rStream, RkGlobalName& rName) {
    rName.ImplMakeUnique();
    GUID& r = rName.mpData->aGuid;
    rStream.ReadOrdered(&r.Data1, 4);
    rStream.ReadOrdered(&r.Data2, 2);
    rStream.ReadOrdered(&r.Data3, 2);
    rStream.Read(r.Data4, 8);
    return rStream;
}

// ---- RkGlobalNameList -----------------------------------------------------------------------

RkGlobalNameList::RkGlobalNameList() : maList(1024, 1, 1) {}

RkGlobalNameList::~RkGlobalNameList() {
    // Counting down with the test before the decrement also copes with an empty list, where an
    // unsigned Count() - 1 would wrap.
    for (ULONG i = maList.Count(); i-- > 0;)
        RkGlobalName::ImplRelease(static_cast<RkGlobalNameData*>(maList.GetObject(i)));
}

void RkGlobalNameList::Append(const RkGlobalName& rName) {
    // The list stores bare pointers, so it needs its own reference for each entry, duplicates
    // included. A later change to rName then goes to a new block and leaves the entry alone.
    RkGlobalName::ImplAcquire(rName.mpData);
    maList.Insert(rName.mpData, CONTAINER_APPEND);
}

RkGlobalName RkGlobalNameList::GetObject(ULONG nPos) const {
    RkGlobalNameData* p = static_cast<RkGlobalNameData*>(maList.GetObject(nPos));
    // The returned handle takes its own reference and so outlives the list; a null entry becomes
    // an empty name.
    return p ? RkGlobalName(p) : RkGlobalName();
}

// Searches by value from the last entry back, so a name counts as present even if its block is a
// different one.
BOOL RkGlobalNameList::Has(const RkGlobalName& rName) const {
    const GUID& b = rName.GetGUID();
    for (ULONG i = maList.Count(); i-- > 0;) {
        const GUID& a = static_cast<RkGlobalNameData*>(maList.GetObject(i))->aGuid;
        if (a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
            std::memcmp(a.Data4, b.Data4, 8) == 0)
            return TRUE;
    }
    return FALSE;
}
