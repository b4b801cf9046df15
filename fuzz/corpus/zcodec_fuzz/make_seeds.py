#!/usr/bin/env python3
# Writes the seed inputs of zcodec_fuzz: a mode byte (see fuzz/zcodec_fuzz.cpp) followed by
# zlib or gzip data made by python3's zlib and gzip modules.
import gzip, zlib, struct
text = b"Quarn streams: header, body and trailer. " * 20 + bytes(range(256))
def put(name, mode, payload):
    open(name, 'wb').write(bytes([mode]) + payload)
put('zlib', 0x00, zlib.compress(text, 6))
put('zlib-read-pieces', 0xC0, zlib.compress(text, 9))
put('zlib-async', 0x02, zlib.compress(text, 1))
put('gzip', 0x01, gzip.compress(text, mtime=0))
put('gzip-read-small', 0x85, gzip.compress(text, mtime=0))
raw = zlib.compressobj(6, zlib.DEFLATED, -15); body = raw.compress(text) + raw.flush()
h = bytes([0x1f, 0x8b, 8, 0x1e]) + bytes(6) + struct.pack('<H', 4) + b'AB\0\0' + b'name\0' + b'note\0'
h += struct.pack('<H', zlib.crc32(h) & 0xffff)
put('gzip-all-fields', 0x41, h + body + struct.pack('<II', zlib.crc32(text), len(text)))
