// The 32-bit result code shared by every subsystem.
//
//   bits 0-7    the code            bits 8-12   the class
//   bits 13-29  the area            bit 31      set for a warning
//   bits 26-30  the tag of a registered dynamic error information (0 = none); they overlap
//               the top of the area
//
// A code is an error when bit 31 is clear and any of bits 0-29 is set (bit 30 alone is not an
// error); 0 is success.  The constants below are the codes that more than one subsystem reports
// (class << 8 | code).
//
//   ErrorCode e = stream.GetError();
//   if (IsErrorCodeError(e)) ...
//   ULONG nClass = GetErrorCodeClass(e);
#ifndef QUARN_CORE_ERRCODE_HPP
#define QUARN_CORE_ERRCODE_HPP

#include <quarn/core/types.hpp>

typedef ULONG ErrorCode;

constexpr ErrorCode ERRCODE_NONE = 0;
constexpr ErrorCode ERRCODE_WARNING_MASK = 0x80000000;

// The fields of a code.
constexpr ErrorCode ERRCODE_ERROR_MASK = 0x000000FF;
constexpr ErrorCode ERRCODE_CLASS_MASK = 0x00001F00;
constexpr ErrorCode ERRCODE_AREA_MASK = 0x3FFFE000;
constexpr ErrorCode ERRCODE_DYNAMIC_MASK = 0x7C000000;
constexpr unsigned ERRCODE_CLASS_SHIFT = 8;
constexpr unsigned ERRCODE_AREA_SHIFT = 13;
constexpr unsigned ERRCODE_DYNAMIC_SHIFT = 26;
// The number of dynamic tags (1..31; 0 is no tag).
constexpr unsigned ERRCODE_DYNAMIC_COUNT = 31;

// The code that the error handler chain reports when no handler accepted an error.
constexpr ErrorCode ERRCODE_UNHANDLED = 1;
// An action that the user cancelled; the error handler chain ignores it.
constexpr ErrorCode ERRCODE_ABORT = 0x11B;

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

// The fields of a code: code (bits 0-7), class (bits 8-12), area (bits 13-29) and the dynamic
// tag (bits 26-30).
constexpr ULONG GetErrorCodeCode(ErrorCode e) { return e & ERRCODE_ERROR_MASK; }
constexpr ULONG GetErrorCodeClass(ErrorCode e) {
    return (e & ERRCODE_CLASS_MASK) >> ERRCODE_CLASS_SHIFT;
}
constexpr ULONG GetErrorCodeArea(ErrorCode e) { return (e & ERRCODE_AREA_MASK) >> ERRCODE_AREA_SHIFT; }
constexpr ULONG GetErrorCodeDynamic(ErrorCode e) {
    return (e & ERRCODE_DYNAMIC_MASK) >> ERRCODE_DYNAMIC_SHIFT;
}
// The code without its dynamic tag.
constexpr ErrorCode StripErrorCodeDynamic(ErrorCode e) { return e & ~ERRCODE_DYNAMIC_MASK; }
// A code from its fields; each field is cut to its width.
constexpr ErrorCode MakeErrorCode(ULONG nArea, ULONG nClass, ULONG nCode) {
    return ((nArea << ERRCODE_AREA_SHIFT) & ERRCODE_AREA_MASK) |
           ((nClass << ERRCODE_CLASS_SHIFT) & ERRCODE_CLASS_MASK) | (nCode & ERRCODE_ERROR_MASK);
}

#endif
