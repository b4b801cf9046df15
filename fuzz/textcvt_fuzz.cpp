// Arbitrary bytes read as text of a multi-byte, stateful or Unicode encoding, in pieces
// through a context and into small targets, then written back, and once more through the
// block conversions of String and UniString; the converters must never read or write out of
// bounds and their counts must stay within the buffers.  A text that converts without
// complaint must also convert back without complaint to bytes that read as the same text, and
// what arrived in pieces without the end flag must begin the text converted whole.  Every path
// of the UTF-8 converters (one character at a time, ASCII runs, whole blocks) must give the
// same result for the same bytes or units.
#include <fen/textcvt.hpp>
#include <fen/textcvt_impl.hpp>
#include <quarn/core/string.hpp>
#include <quarn/core/unistring.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const TextEncoding kEncodings[] = {60, 61, 62, 63, 64, 65, 67,     68,     69, 71,
                                   72, 73, 75, 76, 79, 80, 0xFFFE, 0xFFFF, 1,  12};
const ULONG kToFlags[] = {0x111, 0x222, 0x333, 0x8333, 0x8111};
const ULONG kFromFlags[] = {0x311, 0x22, 0x9833, 0x9B66, 0x1F66};

// The input as UTF-8 and as UTF-16 units through every path of the UTF-8 converters, into a
// target of `cap`: each path must give what one character at a time gives.
void CompareUtf8Paths(const uint8_t* data, size_t size, ULONG toFlags, ULONG fromFlags,
                      size_t cap) {
    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(76);
    kvt_UnicodeToTextConverter u = kvt_createUnicodeToTextConverter(76);
    std::vector<USHORT> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    std::vector<USHORT> firstUnits, outUnits;
    std::vector<char> firstBytes, outBytes;
    ULONG firstInfo[2] = {0, 0};
    size_t firstUsed[2] = {0, 0};
    int limit = kvt_limitVectorPath(KVT_VECTOR_NONE);
    for (int path = KVT_VECTOR_NONE; path <= KVT_VECTOR_SSSE3; ++path) {
        kvt_limitVectorPath(path);
        outUnits.assign(cap + 8, 0x5A5A);
        outBytes.assign(cap + 8, 'Z');
        ULONG info[2] = {0, 0};
        size_t used[2] = {0, 0};
        size_t n = kvt_convertTextToUnicode(c, nullptr, reinterpret_cast<const char*>(data), size,
                                            outUnits.data(), cap, toFlags | KVT_TOUNICODE_FLUSH,
                                            &info[0], &used[0]);
        size_t m =
            kvt_convertUnicodeToText(u, nullptr, units.data(), units.size(), outBytes.data(), cap,
                                     fromFlags | KVT_FROMUNICODE_FLUSH, &info[1], &used[1]);
        if (n > cap || m > cap) abort();
        if (path == KVT_VECTOR_NONE) {
            firstUnits = outUnits;
            firstBytes = outBytes;
            std::memcpy(firstInfo, info, sizeof info);
            std::memcpy(firstUsed, used, sizeof used);
        } else if (outUnits != firstUnits || outBytes != firstBytes ||
                   std::memcmp(info, firstInfo, sizeof info) ||
                   std::memcmp(used, firstUsed, sizeof used)) {
            abort();
        }
    }
    kvt_limitVectorPath(limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    TextEncoding e = kEncodings[data[0] % (sizeof kEncodings / sizeof kEncodings[0])];
    ULONG toFlags = kToFlags[data[1] % 5];
    ULONG fromFlags = kFromFlags[data[1] / 5 % 5];
    size_t piece = data[2] % 17 + 1;
    data += 3;
    size -= 3;
    CompareUtf8Paths(data, size, toFlags, fromFlags, (data[-1] * 7u) % (size * 3 + 9));

    kvt_TextToUnicodeConverter c = kvt_createTextToUnicodeConverter(e);
    kvt_TextToUnicodeContext ctx = kvt_createTextToUnicodeContext(c);
    std::vector<USHORT> text;
    ULONG infoAll = 0;
    USHORT out[24];
    size_t cap = piece % 7 + 2;  // room for a surrogate pair
    for (size_t at = 0; at < size;) {
        size_t len = size - at < piece ? size - at : piece;
        ULONG info = 0;
        size_t used = 0;
        size_t n = kvt_convertTextToUnicode(c, ctx, reinterpret_cast<const char*>(data) + at, len,
                                            out, cap, toFlags, &info, &used);
        if (n > cap || used > len) abort();
        text.insert(text.end(), out, out + n);
        infoAll |= info;
        if (used == 0 && n == 0) break;  // stopped on an error
        at += used;
    }
    kvt_destroyTextToUnicodeContext(c, ctx);

    // The whole text at once, refusing anything it cannot read, then back and once more.
    const ULONG kStrict = KVT_TOUNICODE_FLUSH | 0x111;
    std::vector<USHORT> whole(size * 2 + 16);
    ULONG wholeInfo = 0;
    size_t wholeUsed = 0;
    whole.resize(kvt_convertTextToUnicode(c, nullptr, reinterpret_cast<const char*>(data), size,
                                          whole.data(), whole.size(), kStrict, &wholeInfo,
                                          &wholeUsed));
    if (c && !wholeInfo) {
        if (wholeUsed != size) abort();
        if (!(toFlags & KVT_TOUNICODE_FLUSH) && !(infoAll & ~KVT_INFO_SRCBUFFERTOSMALL) &&
            (text.size() > whole.size() || !std::equal(text.begin(), text.end(), whole.begin())))
            abort();
        kvt_UnicodeToTextConverter w = kvt_createUnicodeToTextConverter(e);
        std::vector<char> encoded(whole.size() * 8 + 16);
        ULONG encInfo = 0;
        size_t encUsed = 0;
        encoded.resize(kvt_convertUnicodeToText(w, nullptr, whole.data(), whole.size(),
                                                encoded.data(), encoded.size(),
                                                KVT_FROMUNICODE_FLUSH | 0x11, &encInfo, &encUsed));
        if (encInfo || encUsed != whole.size()) abort();
        std::vector<USHORT> again(encoded.size() * 2 + 16);
        ULONG againInfo = 0;
        again.resize(kvt_convertTextToUnicode(c, nullptr, encoded.data(), encoded.size(),
                                              again.data(), again.size(), kStrict, &againInfo,
                                              nullptr));
        if (againInfo || again != whole) abort();
    }

    kvt_UnicodeToTextConverter u = kvt_createUnicodeToTextConverter(e);
    std::vector<char> bytes(text.size() * 8 + 16);
    ULONG info = 0;
    size_t used = 0;
    size_t n = kvt_convertUnicodeToText(u, nullptr, text.data(), text.size(), bytes.data(),
                                        bytes.size(), fromFlags, &info, &used);
    if (n > bytes.size() || used > text.size()) abort();

    // The same bytes through the block conversions of String and UniString.
    String aBytes(reinterpret_cast<const char*>(data),
                  static_cast<USHORT>(size < STRING_MAXLEN ? size : STRING_MAXLEN));
    UniString aUni(aBytes, e, toFlags);
    if (aUni.Len() > UNISTRING_MAXLEN || aUni.GetBuffer()[aUni.Len()] != 0) abort();
    String aBack(aUni, e, fromFlags);
    if (aBack.GetBuffer()[aBack.Len()] != 0) abort();
    return 0;
}
