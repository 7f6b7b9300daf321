#include "platform/text.h"

#include "platform/page.h"

namespace ledges::platform {

void TextScreen::locate(int row, int column) {
    row_ = row;
    column_ = column;
}
void TextScreen::fit_check(std::string_view) {}
void TextScreen::print(Page&, std::string_view, bool) {}
void TextScreen::new_line() {}

std::string float_to_text(float) {
    return {};
}

}  // namespace ledges::platform
