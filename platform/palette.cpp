#include "platform/palette.h"

#include "platform/page.h"

namespace ledges::platform {

void page_to_rgba(const Page&, std::uint8_t*) {}

}  // namespace ledges::platform
