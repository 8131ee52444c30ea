// The trace hands each event to a listener as it is emitted, lines written or not: the window's
// sounds and effects follow a match this way.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/core/trace.h"

namespace {

TEST(TraceTest, AListenerHearsEveryEventWhetherOrNotLinesAreWritten) {
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "writing" : "not writing");
    platform::Trace trace;
    std::ostringstream out;
    if (writing) trace.WriteTo(&out);
    std::vector<std::string> heard;
    trace.SetListener([&](std::string_view event, const platform::TraceFields& fields) {
      heard.push_back(std::string(event) + (fields.is_object() ? " " + fields.dump() : ""));
    });
    trace.Emit("dive");
    trace.Emit("knockout", {{"by", "rival"}, {"name", "Ruby"}});
    EXPECT_EQ(heard, (std::vector<std::string>{"dive", R"(knockout {"by":"rival","name":"Ruby"})"}));
    // The listener changes nothing of what is written.
    EXPECT_EQ(out.str().empty(), !writing);
    trace.SetListener(nullptr);
    trace.Emit("surface");
    EXPECT_EQ(heard.size(), 2u);
  }
}

}  // namespace
