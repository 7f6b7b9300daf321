#pragma once

#include <string>

#include "tests/e2e/support/x_client.h"

namespace ledges::testing {

// Writes a captured picture as a PNG file, so a failed comparison can be
// looked at; false when the file cannot be written.
bool write_picture_png(const Picture& picture, const std::string& path);

}  // namespace ledges::testing
