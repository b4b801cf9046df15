// The base data operations of RkStream.
#include <quarn/stream/stream.hpp>

// Without a byte store there is no data: reads deliver nothing, writes take nothing (so the
// write-back reports 0xC10), the end is at 0 and the size cannot change.
ULONG RkStream::GetData(char*, ULONG) { return 0; }

ULONG RkStream::PutData(const char*, ULONG) { return 0; }

ULONG RkStream::SeekPos(ULONG pos) {
    nStorePos = (pos == STREAM_SEEK_TO_END && !IsErrorCodeError(nError)) ? 0 : pos;
    return nStorePos;
}

void RkStream::FlushData() {}

void RkStream::SetSize(ULONG) { SetError(ERRCODE_IO_CANTWRITE); }
