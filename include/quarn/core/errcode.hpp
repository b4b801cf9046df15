// The 32-bit result code shared by every subsystem.
//
//   bits 0-7    the code            bits 8-12   the class
//   bits 13-29  the area            bit 31      set for a warning
//
// A code is an error when bit 31 is clear and any of bits 0-29 is set; 0 is success.  The
// constants below are the codes that more than one subsystem reports (class << 8 | code).
//
//   ErrorCode e = stream.GetError();
//   if (IsErrorCodeError(e)) ...
#ifndef QUARN_CORE_ERRCODE_HPP
#define QUARN_CORE_ERRCODE_HPP

#include <quarn/core/types.hpp>

typedef ULONG ErrorCode;

constexpr ErrorCode ERRCODE_NONE = 0;
constexpr ErrorCode ERRCODE_WARNING_MASK = 0x80000000;

constexpr ErrorCode ERRCODE_IO_GENERAL = 0x20D;
constexpr ErrorCode ERRCODE_IO_CANTSEEK = 0x212;
constexpr ErrorCode ERRCODE_IO_NOTEXISTS = 0x302;
constexpr ErrorCode ERRCODE_IO_NOTAFILE = 0x31C;
constexpr ErrorCode ERRCODE_IO_PENDING = 0x31D;
constexpr ErrorCode ERRCODE_IO_ALREADYEXISTS = 0x403;
constexpr ErrorCode ERRCODE_IO_ACCESSDENIED = 0x507;
constexpr ErrorCode ERRCODE_IO_LOCKVIOLATION = 0x708;
constexpr ErrorCode ERRCODE_IO_INVALIDPARAMETER = 0x81A;
constexpr ErrorCode ERRCODE_IO_NAMETOOLONG = 0x81F;
constexpr ErrorCode ERRCODE_IO_OUTOFSPACE = 0x909;
constexpr ErrorCode ERRCODE_IO_TOOMANYOPENFILES = 0x90E;
constexpr ErrorCode ERRCODE_IO_OUTOFMEMORY = 0x911;
constexpr ErrorCode ERRCODE_IO_CANTWRITE = 0xC10;
constexpr ErrorCode ERRCODE_IO_GENERALERROR = 0xD17;
constexpr ErrorCode ERRCODE_IO_WRONGFORMAT = 0xF15;
constexpr ErrorCode ERRCODE_IO_ALREADYEXISTS_ONOPEN = 0x1019;

// True when the code is an error: bit 31 clear and any of bits 0-29 set.
constexpr bool IsErrorCodeError(ErrorCode e) {
    return (e & ERRCODE_WARNING_MASK) == 0 && (e & 0x3FFFFFFF) != 0;
}
// True when the code is a warning (bit 31 set).
constexpr bool IsErrorCodeWarning(ErrorCode e) { return (e & ERRCODE_WARNING_MASK) != 0; }

#endif
