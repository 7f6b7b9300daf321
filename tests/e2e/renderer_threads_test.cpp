#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/e2e/running_program.h"

namespace ledges::testing {
namespace {

using namespace std::chrono_literals;

// The rendering threads of Mesa's software renderer that the process runs.
int renderer_threads(pid_t pid) {
    int count = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream name_file(task.path() / "comm");
        std::string name;
        std::getline(name_file, name);
        if (name.rfind("llvmpipe-", 0) == 0) {
            ++count;
        }
    }
    return count;
}

struct ThreadsCase {
    const char* name;
    std::optional<std::string> value;  // LP_NUM_THREADS, or unset
    int threads;                       // the renderer's threads; -1: at least one
};

// The program has the frame drawn on the thread that calls OpenGL unless the
// user says otherwise; an empty value, which leaves the choice to the
// renderer, is the user's say too.
const ThreadsCase kCases[] = {
    {"unset", std::nullopt, 0},
    {"set to 2", "2", 2},
    {"set to nothing", "", -1},
};

TEST(RendererThreadsTest, OneThreadUnlessTheUserSetsTheCount) {
    for (const ThreadsCase& test : kCases) {
        SCOPED_TRACE(test.name);
        XvfbServer server;
        XClient client(server.display());
        RunningProgram program(server, client, {{"LP_NUM_THREADS", test.value}});
        ASSERT_NE(program.window(), 0u) << "no window appeared";
        // The window takes the frame's size only once it has shown a frame,
        // long after the renderer started its threads.
        ASSERT_TRUE(program.wait_for_frame_size(30s)) << "no frame shown within 30 s";
        const int threads = renderer_threads(program.process().pid());
        if (test.threads < 0) {
            EXPECT_GT(threads, 0);
        } else {
            EXPECT_EQ(threads, test.threads);
        }
    }
}

}  // namespace
}  // namespace ledges::testing
