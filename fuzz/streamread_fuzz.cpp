// Feeds arbitrary bytes to the stream's readers of stored and received data: String forms,
// lines, text numbers and the fixed-size values.  The first byte chooses the buffer size, the
// byte order, the radix and the character sets that strings and lines are converted between; after that each step reads an operation byte from the stream
// itself and then runs that reader on what follows.  The data lives in a block of exactly its
// own size, so a read past it is caught by the address sanitizer.  Strings, lines and integers
// read whole are written again with the same settings and must read back equal.
#include <quarn/core/string.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A stream in memory with the settings of rFrom, for writing a value back.
struct Echo {
    RkMemoryStream aOut{64, 64};
    explicit Echo(const RkStream& rFrom) {
        aOut.SetNumberFormatInt(rFrom.GetNumberFormatInt());
        aOut.SetRadix(rFrom.GetRadix());
        aOut.SetStreamCharSet(rFrom.GetStreamCharSet());
        aOut.SetMemoryCharSet(rFrom.GetMemoryCharSet());
    }
    RkStream& Back() {
        if (aOut.GetError()) __builtin_trap();
        aOut.Seek(0);
        return aOut;
    }
};

void CheckString(const RkStream& rFrom, const String& rStr) {
    Echo e(rFrom);
    e.aOut << rStr;
    String aBack;
    e.Back() >> aBack;
    if (e.aOut.GetError() || !(aBack == rStr)) __builtin_trap();
}

void CheckLine(const RkStream& rFrom, const String& rLine) {
    if (rLine.Search('\r') != STRING_NOTFOUND || rLine.Search('\n') != STRING_NOTFOUND) return;
    Echo e(rFrom);
    e.aOut.WriteLine(rLine);
    String aBack;
    if (!e.Back().ReadLine(aBack) || !(aBack == rLine)) __builtin_trap();
}

template <class T>
void CheckNumber(const RkStream& rFrom, T v) {
    if (rFrom.GetRadix() != 10) return;  // other radixes write the bit pattern of a LONG
    Echo e(rFrom);
    e.aOut.WriteNumber(v);
    T aBack = 0;
    e.Back().ReadNumber(aBack);
    if (e.aOut.GetError() || aBack != v) __builtin_trap();
}

}  // namespace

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
    // windows-1252 has bytes without a character, read as U+FFFD and written back as '?'.
    const bool echo = (setup >> 6) != 3;

    String str;
    // Every step consumes its operation byte, so the loop ends with the data.
    for (ULONG steps = 0; s.Tell() < len && steps <= len; ++steps) {
        const ULONG before = s.Tell();
        BYTE op = 0;
        s >> op;
        switch (op % 9) {
            case 0:
                s >> str;
                if (echo && !s.GetError() && !s.IsEof()) CheckString(s, str);
                break;
            case 1:
                if (s.ReadLine(str) && echo) CheckLine(s, str);
                break;
            case 2: {
                LONG v = 0;
                s.ReadNumber(v);
                if (!s.GetError()) CheckNumber(s, v);
                break;
            }
            case 3: {
                ULONG v = 0;
                s.ReadNumber(v);
                if (!s.GetError()) CheckNumber(s, v);
                break;
            }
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
