#pragma once
// The fields of one trace line, declared for headers that only pass them on; the code that
// reads or writes them includes platform/core/trace.h.
#include <nlohmann/json_fwd.hpp>

namespace platform {

using TraceFields = nlohmann::ordered_json;

}  // namespace platform
