// The whole library in one include.
#ifndef QUARN_QUARN_HPP
#define QUARN_QUARN_HPP

#include <quarn/core/bigint.hpp>
#include <quarn/core/color.hpp>
#include <quarn/core/container.hpp>
#include <quarn/core/errcode.hpp>
#include <quarn/core/fract.hpp>
#include <quarn/core/gen.hpp>
#include <quarn/core/link.hpp>
#include <quarn/core/mempool.hpp>
#include <quarn/core/multisel.hpp>
#include <quarn/core/peltomath.hpp>
#include <quarn/core/sstrlist.hpp>
#include <quarn/core/startup.hpp>
#include <quarn/core/string.hpp>
#include <quarn/core/table.hpp>
#include <quarn/core/textenc.hpp>
#include <quarn/core/types.hpp>
#include <quarn/core/uniqueindex.hpp>
#include <quarn/core/unistring.hpp>
#include <quarn/intl/date.hpp>
#include <quarn/intl/intn.hpp>
#include <quarn/intl/isolang.hpp>
#include <quarn/intl/time.hpp>
#include <quarn/intl/timestamp.hpp>
#include <quarn/resource/errhdl.hpp>
#include <quarn/resource/errinf.hpp>
#include <quarn/stream/globname.hpp>
#include <quarn/stream/lockbytes.hpp>
#include <quarn/stream/memstream.hpp>
#include <quarn/stream/refbase.hpp>
#include <quarn/stream/rtti.hpp>
#include <quarn/stream/stream.hpp>
#include <quarn/stream/zcodec.hpp>

#endif
