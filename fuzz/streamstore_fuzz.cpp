// Feeds arbitrary bytes, arriving in pieces, to the stream's readers through an asynchronous
// byte store: the path of data that is still being received.  The first byte chooses the
// buffer size, the byte order and the piece size; each step either lets the next piece arrive
// (or ends the data) or runs one reader.  Reads stop at the bytes that have arrived with the
// pending code, which the step clears as a reader of such data does.  Raw reads must deliver
// exactly the bytes that arrived at their position.
#include <quarn/core/string.hpp>
#include <quarn/stream/lockbytes.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 100000) return 0;
    static const USHORT kBuffers[] = {0, 1, 3, 7, 64, 256, 4096, 65535};
    const BYTE setup = data[0];
    const ULONG piece = ULONG(data[1]) + 1;
    const char* p = reinterpret_cast<const char*>(data + 2);
    const ULONG len = ULONG(size - 2);

    RkAsyncLockBytes* pStore = new RkAsyncLockBytes(new RkMemoryStream(0, 64), TRUE);
    RkLockBytesRef xStore(pStore);
    RkStream s(pStore);
    s.SetBufferSize(kBuffers[setup & 7]);
    s.SetNumberFormatInt((setup & 8) ? NUMBERFORMAT_INT_BIGENDIAN : NUMBERFORMAT_INT_LITTLEENDIAN);

    ULONG arrived = 0;
    String str;
    // Each step either delivers data or reads at least one byte of what has arrived, or ends
    // the data, so the loop is bounded.
    for (ULONG steps = 0; steps <= 4 * len + 8; ++steps) {
        if (s.Tell() > arrived && !pStore->IsTerminated()) __builtin_trap();
        if (s.Tell() >= arrived) {
            if (arrived < len) {
                const ULONG n = len - arrived < piece ? len - arrived : piece;
                ULONG done = 0;
                pStore->FillAppend(p + arrived, n, &done);
                if (done != n) __builtin_trap();
                arrived += n;
            } else if (!pStore->IsTerminated()) {
                pStore->Terminate();
            } else {
                break;
            }
            s.ResetError();
            continue;
        }
        BYTE op = 0;
        s >> op;
        switch (op % 7) {
            case 0: s >> str; break;
            case 1: s.ReadLine(str); break;
            case 2: { LONG v = 0; s.ReadNumber(v); break; }
            case 3: { USHORT a; ULONG b; double c; s >> a >> b >> c; break; }
            case 4: s.EatWhite(); break;
            case 5: {
                char c = 0;
                s >> c;
                if (s.Tell() > 0) s.PutBack(c);
                s >> c;
                break;
            }
            default: {
                // The bytes delivered are those that arrived at the position read from.
                const ULONG before = s.Tell();
                char buf[300];
                const ULONG n = s.Read(buf, op);
                if (n > op || std::memcmp(buf, p + before, n) || s.Tell() != before + n)
                    __builtin_trap();
                break;
            }
        }
        if (str.Len() > STRING_MAXLEN || std::strlen(str.GetBuffer()) > str.Len()) __builtin_trap();
        if (s.Tell() > arrived) __builtin_trap();
        s.ResetError();
    }
    return 0;
}
