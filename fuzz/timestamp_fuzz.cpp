// Feeds arbitrary bytes to TimeStamp::Load.  The first byte chooses the buffer size and the
// byte order; the data lives in a block of exactly its own size, so a read past it is caught by
// the address sanitizer.  A record that loads must save again as 41 bytes and load back equal.
#include <cstddef>
#include <cstdint>
#include <quarn/intl/timestamp.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/stream.hpp>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 100000) return 0;
    static const USHORT kBuffers[] = {0, 1, 3, 7, 64, 256, 4096, 65535};
    const BYTE setup = data[0];
    const USHORT order = (setup & 8) ? NUMBERFORMAT_INT_BIGENDIAN : NUMBERFORMAT_INT_LITTLEENDIAN;
    std::vector<char> block(data + 1, data + size);
    RkMemoryStream in(block.empty() ? nullptr : block.data(), ULONG(block.size()), STREAM_READ);
    in.SetBufferSize(kBuffers[setup & 7]);
    in.SetNumberFormatInt(order);

    // Records back to back, as a stream of stamps would hold them.
    for (int i = 0; i < 8; ++i) {
        TimeStamp stamp;
        if (!stamp.Load(in)) {
            if (stamp.IsValid() || !stamp.GetName().IsEmpty()) __builtin_trap();
            break;
        }
        if (stamp.GetName().Len() > TimeStamp::MAXNAMELEN) __builtin_trap();
        RkMemoryStream out(64, 64);
        out.SetNumberFormatInt(order);
        if (!stamp.Save(out)) __builtin_trap();
        out.GetBlock();  // writes the stream buffer back
        if (out.GetEndOfData() != 41) __builtin_trap();
        out.Seek(0);
        TimeStamp again;
        if (!again.Load(out) || (again != stamp)) __builtin_trap();
    }
    return 0;
}
