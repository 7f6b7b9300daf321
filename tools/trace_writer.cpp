/*
 * Writes each frame record to the output file as one newline-ended trace line.
 */
#include "tools/trace_writer.h"

namespace ledges::replay {

void TraceWriter::write(const FrameRecord& record) {
    line_.clear();
    append_trace_line(line_, record);
    line_ += '\n';
    output_.write(line_);
}

}  // namespace ledges::replay
