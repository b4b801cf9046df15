// The mapping between the bytes of an encoding and Unicode values for the character services,
// through the cached 256-entry tables of the single-byte encodings.  A character the encoding
// lacks converts back to no byte at all (never to a substitute), so that callers can fall back
// to something the encoding has.
#include <quarn/core/string.hpp>
#include <quarn/core/textenc.hpp>

#include "core/textenc_impl.hpp"
#include "intl/charsvc_impl.hpp"

const USHORT* CharSvcUnicodeTable(TextEncoding eEncoding) {
    return GetCharSetToUnicodeTable(eEncoding);
}

char CharSvcFromUnicode(USHORT cUnicode, TextEncoding eEncoding) {
    return String::ConvertFromUnicode(cUnicode, eEncoding, FALSE);
}
