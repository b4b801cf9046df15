// Feeds arbitrary bytes to the stream's readers of stored and received data: String forms,
// lines, text numbers and the fixed-size values.  The first byte chooses the buffer size, the
// byte order, the radix and the character sets that strings and lines are converted between; after that each step reads an operation byte from the stream
// itself and then runs that reader on what follows.  The data lives in a block of exactly its
// own size, so a read past it is caught by the address sanitizer.
#include <quarn/core/string.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 200000) return 0;
    static const USHORT kBuffers[] = {0, 1, 3, 7, 64, 256, 4096, 65535};
    static const BYTE kRadix[] = {10, 16, 8, 3};
    const BYTE setup = data[0];
    std::vector<char> block(data + 1, data + size);
    const ULONG len = ULONG(block.size());
    RkMemoryStream s(block.empty() ? nullptr : block.data(), len, STREAM_READ);
    s.SetBufferSize(kBuffers[setup & 7]);
    s.SetNumberFormatInt((setup & 8) ? NUMBERFORMAT_INT_BIGENDIAN : NUMBERFORMAT_INT_LITTLEENDIAN);
    s.SetRadix(kRadix[(setup >> 4) & 3]);
    // stream -> memory: none, UTF-8 -> ISO-8859-1, ISO-8859-1 -> UTF-8 (grows), windows-1252 -> UTF-8
    static const TextEncoding kSets[4][2] = {{TEXTENCODING_SYSTEM, TEXTENCODING_SYSTEM},
                                             {TEXTENCODING_UTF8, TEXTENCODING_ISO_8859_1},
                                             {TEXTENCODING_ISO_8859_1, TEXTENCODING_UTF8},
                                             {1, TEXTENCODING_UTF8}};
    s.SetStreamCharSet(kSets[setup >> 6][0]);
    s.SetMemoryCharSet(kSets[setup >> 6][1]);

    String str;
    // Every step consumes its operation byte, so the loop ends with the data.
    for (ULONG steps = 0; s.Tell() < len && steps <= len; ++steps) {
        const ULONG before = s.Tell();
        BYTE op = 0;
        s >> op;
        switch (op % 9) {
            case 0: s >> str; break;
            case 1: s.ReadLine(str); break;
            case 2: { LONG v = 0; s.ReadNumber(v); break; }
            case 3: { ULONG v = 0; s.ReadNumber(v); break; }
            case 4: { double v = 0; s.ReadNumber(v); break; }
            case 5: { USHORT a; ULONG b; double c; s >> a >> b >> c; break; }
            case 6: { float f; SHORT h; signed char c; s >> f >> h >> c; break; }
            case 7: s.EatWhite(); break;
            default: {
                // A put-back byte is served by the one-byte reader only.
                char c = 0;
                s >> c;
                if (s.Tell() > 0) s.PutBack(c);
                s >> c;
                break;
            }
        }
        if (str.Len() > STRING_MAXLEN || std::strlen(str.GetBuffer()) > str.Len()) __builtin_trap();
        if (s.Tell() > len) __builtin_trap();
        if (s.Tell() <= before && !s.GetError() && !s.IsEof()) __builtin_trap();
        s.ResetError();
        if (s.Tell() <= before) s.Seek(before + 1);
    }
    return 0;
}
