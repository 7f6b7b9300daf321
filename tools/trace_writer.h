#pragma once

#include <string>

#include "tools/output_file.h"
#include "tools/replay_run.h"

namespace ledges::replay {

// The replay tool's trace: one trace line a frame, each ended by a line end.
class TraceWriter {
  public:
    explicit TraceWriter(OutputFile& output) : output_(output) {}

    // Throws OutputError when the line cannot be written.
    void write(const FrameRecord& record);

  private:
    OutputFile& output_;
    std::string line_;  // kept from frame to frame, so that it is made once
};

}  // namespace ledges::replay
