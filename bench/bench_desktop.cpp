// The desktop back end's costs, each beside the floor it is held to in the
// same run:
//   the layer's display path   against a plain freeglut program's   (at most 1.2x)
//   the desktop read_key       against a bare sched_yield            (at most 1.3x)
// and the game's frame rate with no key pressed. The display path's figure
// is the processor time, per frame shown, of every thread but the one that
// measures: the frame builder and the display thread, with the threads the
// OpenGL library runs for them. Showing frames needs an X display, for
// instance
//   scripts/e2e-xvfb build/release/bench/bench_desktop
//
// Every run with a window runs in a child process of its own, forked from
// this one: freeglut cannot be started again and again in one process (after
// three sessions the fourth's requests reach the X server garbled), and a
// run in a fresh process also inherits nothing from the runs before it.

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_report.h"
#include "game/game.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/display_window.h"
#include "platform/headless/headless_platform.h"
#include "platform/page.h"
#include "platform/palette.h"

namespace {

using namespace std::chrono_literals;
using ledges::game::FrameEnd;
using ledges::game::Game;
using ledges::platform::DesktopPlatform;
using ledges::platform::DisplayWindow;
using ledges::platform::Page;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kWarmUpFrames = 30;
constexpr std::uint64_t kFramesPerIteration = 30;
constexpr auto kFrameDeadline = 30s;
constexpr auto kChildDeadline = 300s;
constexpr auto kRefreshPeriod = std::chrono::microseconds(16667);

// Open for the whole run. Xvfb resets when its last client leaves, and a
// window opened during the reset fails; between two runs' windows this
// connection is the client that stays.
Display* x_server = nullptr;

// The first frame of a game, drawn on the page of the platform given.
void draw_first_frame(ledges::platform::Platform& platform) {
    Game game(platform);
    game.start_game();
    game.start_level();
    game.draw_frame();
}

double seconds_of(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// The processor time of every thread of the process but the calling one.
class OtherThreadsTime {
  public:
    OtherThreadsTime() : process_(seconds_of(CLOCK_PROCESS_CPUTIME_ID)), own_(own_seconds()) {}

    double seconds_since() const {
        return (seconds_of(CLOCK_PROCESS_CPUTIME_ID) - process_) - (own_seconds() - own_);
    }

  private:
    static double own_seconds() { return seconds_of(CLOCK_THREAD_CPUTIME_ID); }

    double process_;
    double own_;
};

// What a run in a child process hands back: a time for each iteration of
// the benchmark, and a rate for its counter; or why it failed.
struct Figures {
    std::vector<double> seconds;
    double rate = 0;
    std::string error;
};

Figures failure(const std::string& error) {
    Figures figures;
    figures.error = error;
    return figures;
}

using FrameCount = std::function<std::uint64_t()>;

// Sleeps until the frames are about due, then looks every 2 ms, so that this
// thread's waiting costs the threads measured next to nothing.
bool wait_for_frames(const FrameCount& frames_shown, std::uint64_t count) {
    const auto deadline = Clock::now() + kFrameDeadline;
    for (std::uint64_t shown = frames_shown(); shown < count; shown = frames_shown()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms + (count - shown - 1) * kRefreshPeriod);
    }
    return true;
}

// Each iteration's time is the processor time per frame over the next
// kFramesPerIteration frames shown; the rate is frames shown a second.
Figures measure_shown_frames(std::int64_t iterations, const FrameCount& frames_shown) {
    if (!wait_for_frames(frames_shown, kWarmUpFrames)) {
        return failure("no frames shown within 30 s");
    }
    Figures figures;
    std::uint64_t frames = 0;
    const auto start = Clock::now();
    for (std::int64_t i = 0; i < iterations; ++i) {
        const std::uint64_t first = frames_shown();
        const OtherThreadsTime spent;
        if (!wait_for_frames(frames_shown, first + kFramesPerIteration)) {
            return failure("the frames stopped for 30 s");
        }
        const std::uint64_t counted = frames_shown() - first;
        figures.seconds.push_back(spent.seconds_since() / static_cast<double>(counted));
        frames += counted;
    }
    const std::chrono::duration<double> wall = Clock::now() - start;
    figures.rate = static_cast<double>(frames) / wall.count();
    return figures;
}

std::string encoded(const Figures& figures) {
    if (!figures.error.empty()) {
        return "error " + figures.error + "\n";
    }
    std::ostringstream text;
    text.precision(17);
    text << "rate " << figures.rate << "\n";
    for (const double seconds : figures.seconds) {
        text << seconds << "\n";
    }
    return text.str();
}

Figures decoded(const std::string& text) {
    if (text.rfind("error ", 0) == 0) {
        return failure(text.substr(6, text.find('\n') - 6));
    }
    std::istringstream lines(text);
    std::string word;
    Figures figures;
    if (!(lines >> word >> figures.rate) || word != "rate") {
        return failure("the measuring process sent nothing");
    }
    for (double seconds = 0; lines >> seconds;) {
        figures.seconds.push_back(seconds);
    }
    return figures;
}

// The child's end: it measures, writes its figures and leaves at once,
// without the exit handlers of the benchmark library it shares.
[[noreturn]] void measure_in_child(int pipe_end, const std::function<Figures()>& measure) {
    const std::string text = encoded(measure());
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t written = write(pipe_end, text.data() + sent, text.size() - sent);
        if (written < 0 && errno != EINTR) {
            _exit(1);
        }
        sent += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
    _exit(0);
}

// Reads everything the child sends, until it closes its end or the deadline.
std::optional<std::string> read_from_child(int pipe_end) {
    const auto deadline = Clock::now() + kChildDeadline;
    std::string text;
    char buffer[4096];
    while (Clock::now() < deadline) {
        pollfd ready{pipe_end, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0) {
            continue;
        }
        const ssize_t got = read(pipe_end, buffer, sizeof buffer);
        if (got == 0) {
            return text;
        }
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

Figures run_in_child(const std::function<Figures()>& measure) {
    int ends[2];
    if (pipe(ends) != 0) {
        return failure(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return failure(std::string("cannot start a process: ") + std::strerror(errno));
    }
    if (child == 0) {
        close(ends[0]);
        measure_in_child(ends[1], measure);
    }
    close(ends[1]);
    const std::optional<std::string> text = read_from_child(ends[0]);
    close(ends[0]);
    if (!text) {
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!text) {
        return failure("the measuring process sent no figures within 300 s");
    }
    if (WIFSIGNALED(status)) {
        return failure("the measuring process died of signal " + std::to_string(WTERMSIG(status)));
    }
    if (WEXITSTATUS(status) != 0) {
        return failure("the measuring process ended with exit code " +
                       std::to_string(WEXITSTATUS(status)));
    }
    return decoded(*text);
}

// Runs measure(iterations) in a child process and gives each iteration of
// the benchmark the time the child measured for it.
void report_from_child(benchmark::State& run, const char* rate_name,
                       const std::function<Figures(std::int64_t)>& measure) {
    if (x_server == nullptr) {
        run.SkipWithError("needs an X display: run it under scripts/e2e-xvfb");
        return;
    }
    const std::int64_t iterations = static_cast<std::int64_t>(run.max_iterations);
    const Figures figures = run_in_child([&] { return measure(iterations); });
    if (!figures.error.empty() || figures.seconds.size() != static_cast<std::size_t>(iterations)) {
        run.SkipWithError(figures.error.empty() ? "too few figures" : figures.error.c_str());
        return;
    }
    auto next = figures.seconds.begin();
    for (auto _ : run) {
        run.SetIterationTime(*next++);
    }
    run.counters[rate_name] = figures.rate;
}

// The floor of the display path: the least a freeglut program does to show
// a page of palette indices at the layer's rates, in the same kind of window
// and context as the layer's and at its best settings. About 60 times a
// second it draws a texture on a quad that fills the window and swaps the
// buffers; every second time it first converts the page to RGBA and uploads
// it. It never clears, and has no depth buffer.
class PlainDisplay {
  public:
    explicit PlainDisplay(const Page& page)
        : page_(page), rgba_(ledges::platform::kRgbaFrameBytes) {}

    // The display thread: until stop().
    void run() {
        active = this;
        int argc = 1;
        char program[] = "bench_desktop";
        char* argv[] = {program, nullptr};
        glutInit(&argc, argv);
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
        glutInitWindowSize(Page::kWidth, Page::kHeight);
        glutCreateWindow("plain");
        set_up_texture();
        glutDisplayFunc([] { active->show(); });
        next_refresh_ = Clock::now();
        glutTimerFunc(
            0, [](int) { active->beat(); }, 0);
        glutMainLoop();
        active = nullptr;
    }

    void stop() { stop_.store(true, std::memory_order_release); }
    std::uint64_t frames_shown() const { return shown_.load(std::memory_order_acquire); }

  private:
    static void set_up_texture() {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Page::kWidth, Page::kHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glOrtho(0.0, 1.0, 1.0, 0.0, -1.0, 1.0);
    }

    void show() {
        if (refreshes_++ % 2 == 0) {
            ledges::platform::page_to_rgba(page_, rgba_.data());
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Page::kWidth, Page::kHeight, GL_RGBA,
                            GL_UNSIGNED_BYTE, rgba_.data());
        }
        // The texture is the page's size, so each corner's texture
        // coordinates are its place in the window.
        static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_QUADS);
        for (const float* corner : kCorners) {
            glTexCoord2fv(corner);
            glVertex2fv(corner);
        }
        glEnd();
        glutSwapBuffers();
        shown_.fetch_add(1, std::memory_order_acq_rel);
    }

    // The same beat as the layer's: absolute times, started anew when late.
    void beat() {
        if (stop_.load(std::memory_order_acquire)) {
            glutLeaveMainLoop();
            return;
        }
        glutPostRedisplay();
        const auto now = Clock::now();
        next_refresh_ = std::max(next_refresh_ + kRefreshPeriod, now);
        const auto delay = std::chrono::ceil<std::chrono::milliseconds>(next_refresh_ - now);
        glutTimerFunc(
            static_cast<unsigned>(delay.count()), [](int) { active->beat(); }, 0);
    }

    static inline PlainDisplay* active = nullptr;

    const Page& page_;
    std::vector<std::uint8_t> rgba_;
    unsigned refreshes_ = 0;
    Clock::time_point next_refresh_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> shown_{0};
};

// The layer as the program runs it, less the game thread and the sound: the
// housekeeping thread builds frames from a page that shows a game's first
// frame, and the window shows them on a display thread.
class LayerSession {
  public:
    LayerSession() {
        platform_.start_housekeeping();
        draw_first_frame(platform_);
        display_ = std::thread([this] { window_.run(); });
    }
    LayerSession(const LayerSession&) = delete;
    LayerSession& operator=(const LayerSession&) = delete;

    ~LayerSession() {
        platform_.request_end(0);
        display_.join();
        platform_.stop();
    }

    DesktopPlatform& platform() { return platform_; }
    std::uint64_t frames_shown() const { return window_.frames_shown(); }

  private:
    DesktopPlatform platform_;
    DisplayWindow window_{platform_};
    std::thread display_;
};

void BM_PlainDisplay(benchmark::State& run) {
    report_from_child(run, "frames_per_second", [](std::int64_t iterations) {
        ledges::platform::HeadlessPlatform source;
        draw_first_frame(source);
        PlainDisplay display(source.page());
        std::thread showing([&] { display.run(); });
        const Figures figures =
            measure_shown_frames(iterations, [&] { return display.frames_shown(); });
        display.stop();
        showing.join();
        return figures;
    });
}
BENCHMARK(BM_PlainDisplay)->UseManualTime()->Iterations(6)->Unit(benchmark::kMicrosecond);

void BM_LayerDisplay(benchmark::State& run) {
    report_from_child(run, "frames_per_second", [](std::int64_t iterations) {
        LayerSession session;
        return measure_shown_frames(iterations, [&] { return session.frames_shown(); });
    });
}
BENCHMARK(BM_LayerDisplay)->UseManualTime()->Iterations(6)->Unit(benchmark::kMicrosecond);

// What the game's polling loop calls 10000 times a frame, with no key waiting.
void BM_DesktopReadKey(benchmark::State& run) {
    static DesktopPlatform platform;
    for (auto _ : run) {
        benchmark::DoNotOptimize(platform.read_key());
    }
}
BENCHMARK(BM_DesktopReadKey);

void BM_SchedYield(benchmark::State& run) {
    for (auto _ : run) {
        benchmark::DoNotOptimize(sched_yield());
    }
}
BENCHMARK(BM_SchedYield);

// The game's pace with no key pressed, on the measuring thread in the game
// thread's place while the layer shows frames. The hit points are kept up so
// that the enemies never end the game.
void BM_GameFrameIdle(benchmark::State& run) {
    report_from_child(run, "frames_per_second", [](std::int64_t iterations) {
        LayerSession session;
        if (!wait_for_frames([&] { return session.frames_shown(); }, kWarmUpFrames)) {
            return failure("no frames shown within 30 s");
        }
        Game game(session.platform());
        game.start_game();
        game.start_level();
        Figures figures;
        const auto start = Clock::now();
        for (std::int64_t i = 0; i < iterations; ++i) {
            const auto frame_start = Clock::now();
            game.state.player.hp = 9000;
            if (game.run_frame() == FrameEnd::fell_off) {
                game.start_level();
            }
            figures.seconds.push_back(
                std::chrono::duration<double>(Clock::now() - frame_start).count());
        }
        const std::chrono::duration<double> wall = Clock::now() - start;
        figures.rate = static_cast<double>(iterations) / wall.count();
        return figures;
    });
}
BENCHMARK(BM_GameFrameIdle)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ledges::platform::render_on_calling_thread_by_default();
    x_server = XOpenDisplay(nullptr);
    const int code = ledges::bench::run_benchmarks(argc, argv,
                                                   {
                                                       {"BM_LayerDisplay", "BM_PlainDisplay", 1.2},
                                                       {"BM_DesktopReadKey", "BM_SchedYield", 1.3},
                                                   });
    if (x_server != nullptr) {
        XCloseDisplay(x_server);
    }
    return code;
}
