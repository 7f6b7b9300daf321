#include "platform/random.h"

namespace ledges::platform {

void RandomGenerator::seed(double) {}
double RandomGenerator::next() {
    return 0.0;
}

}  // namespace ledges::platform
