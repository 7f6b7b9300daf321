#include "platform/desktop/display_window.h"

// GLEW has to come before any other OpenGL header.
#include <GL/glew.h>
//
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/startup_error.h"
#include "platform/page.h"

namespace ledges::platform {

namespace {

// freeglut's callbacks carry no pointer of ours, and there is one window.
DisplayWindow* active_window = nullptr;

// OpenGL 1.1 textures have sides that are powers of two; the frame fills the
// top-left corner.
constexpr int kTextureWidth = 1024;
constexpr int kTextureHeight = 512;
constexpr float kFrameRight = static_cast<float>(Page::kWidth) / kTextureWidth;
constexpr float kFrameBottom = static_cast<float>(Page::kHeight) / kTextureHeight;

constexpr std::chrono::microseconds kTickPeriod{16667};

// One line, without allocating: it may be said from inside Xlib.
void say_why(const char* format, va_list arguments) {
    std::fputs("ledges: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

}  // namespace

// Only the cost of drawing depends on it, so a failure is said and passed by.
void render_on_calling_thread_by_default() {
    constexpr int kKeepUsersValue = 0;
    if (setenv("LP_NUM_THREADS", "0", kKeepUsersValue) != 0) {
        std::fprintf(stderr, "ledges: cannot set LP_NUM_THREADS: %s\n", std::strerror(errno));
    }
}

DisplayWindow::DisplayWindow(DesktopPlatform& platform) : platform_(platform) {}

// Xlib's default handlers print several lines and end the process from
// inside Xlib, before the threads are stopped and the audio device closed.
// These say why on one line and end the program through the platform. They
// stand for the whole process while the window runs.
struct DisplayWindow::XFailures {
    XErrorHandler refused = nullptr;
    XIOErrorHandler lost = nullptr;

    void install() {
        refused = XSetErrorHandler(on_refused);
        lost = XSetIOErrorHandler(on_lost);
    }

    // A handler set after these is somebody else's to keep.
    void restore() const {
        if (XErrorHandler current = XSetErrorHandler(refused); current != on_refused) {
            XSetErrorHandler(current);
        }
        if (XIOErrorHandler current = XSetIOErrorHandler(lost); current != on_lost) {
            XSetIOErrorHandler(current);
        }
    }

    static int on_refused(Display* display, XErrorEvent* error) {
        if (display == active_window->pause_key_.display()
                ? PauseKeyWatcher::pause_taken_by_another_client(error->error_code,
                                                                 error->request_code)
                : names_the_lost_window(*error)) {
            return 0;
        }
        char reason[256];
        XGetErrorText(display, error->error_code, reason, sizeof reason);
        active_window->fail_at_once("the X display \"%s\" refused a request: %s",
                                    DisplayString(display), reason);
    }

    // The window library goes on drawing into a window that another client
    // destroyed, and destroys it again as the run ends: refusals that name
    // the window once it is gone are its loss, which ends the run as a
    // close does.
    static bool names_the_lost_window(const XErrorEvent& error) {
        PauseKeyWatcher& watcher = active_window->pause_key_;
        return (error.error_code == BadWindow || error.error_code == BadDrawable) &&
               error.resourceid == watcher.window() && watcher.window_destroyed_by_now();
    }

    [[noreturn]] static int on_lost(Display* display) {
        active_window->fail_at_once("lost the connection to the X display \"%s\"",
                                    DisplayString(display));
    }
};

// No exception may unwind through the window library's C frames.
template <typename Step>
void DisplayWindow::guarded(Step step) noexcept {
    try {
        step();
    } catch (const std::exception& error) {
        active_window->fail("critical error: %s", error.what());
    } catch (...) {
        active_window->fail("critical error in the window");
    }
}

int DisplayWindow::run() {
    active_window = this;
    XFailures failures;
    failures.install();
    open_window();
    set_up_drawing();
    glutDisplayFunc(on_display);
    glutReshapeFunc(on_reshape);
    glutKeyboardFunc(on_keyboard);
    glutSpecialFunc(on_special);
    next_tick_ = std::chrono::steady_clock::now();
    glutTimerFunc(0, on_timer, 0);
    glutMainLoop();
    pause_key_.close();
    failures.restore();
    active_window = nullptr;
    return exit_code_;
}

void DisplayWindow::fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    say_why(format, arguments);
    va_end(arguments);
    platform_.finish(kExitNoWindow);
}

void DisplayWindow::fail_at_once(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    say_why(format, arguments);
    va_end(arguments);
    platform_.finish_at_once(kExitNoWindow);
}

void DisplayWindow::on_error(const char* format, va_list arguments) {
    char reason[512];
    std::vsnprintf(reason, sizeof reason, format, arguments);
    const char* text = reason;
    while (*text == ' ') {
        ++text;
    }
    active_window->fail(
        active_window->window_open_ ? "the window failed: %s" : "cannot create the window: %s",
        text);
}

// freeglut would say only that it failed to open a display; the program's
// own connection says which one, before freeglut tries.
void DisplayWindow::open_window() {
    if (!pause_key_.open()) {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0') {
            fail("no X display: DISPLAY is not set");
        }
        fail("cannot open the X display \"%s\"", name);
    }

    // The program takes no arguments, so none reach freeglut either.
    int argc = 1;
    char program[] = "ledges";
    char* argv[] = {program, nullptr};
    glutInitErrorFunc(on_error);
    glutInit(&argc, argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(kStartWidth, kStartHeight);
    glutCreateWindow("ledges");
    window_open_ = true;
    // freeglut names neither its connection nor its window; its context is
    // current on the window.
    pause_key_.watch(glXGetCurrentDisplay(), glXGetCurrentDrawable());

    const GLenum status = glewInit();
    if (status != GLEW_OK) {
        fail("cannot load the OpenGL entry points: %s",
             reinterpret_cast<const char*>(glewGetErrorString(status)));
    }
}

// Nearest sampling keeps every pixel of the page one colour of the palette,
// at 1:1 and scaled to the full screen alike.
void DisplayWindow::set_up_drawing() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    texture_ = texture;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureWidth, kTextureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 1.0, 1.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DisplayWindow::on_display() {
    guarded([] { active_window->show_frame(); });
}

// A buffer of a new size may come with anything in it, and there are two.
void DisplayWindow::on_reshape(int width, int height) {
    active_window->width_ = width;
    active_window->height_ = height;
    active_window->buffers_to_clear_ = 2;
}

void DisplayWindow::on_keyboard(unsigned char character, int, int) {
    guarded([character] { active_window->handle(character_key(character, glutGetModifiers())); });
}

void DisplayWindow::on_special(int key, int, int) {
    guarded([key] { active_window->handle(special_key(key, glutGetModifiers())); });
}

void DisplayWindow::on_timer(int) {
    guarded([] { active_window->tick(); });
}

// Until the game selects its mode there is no frame, and the window shows
// the blank text page.
void DisplayWindow::show_frame() {
    const FrameExchange::Frame frame = platform_.frames().take_newest();
    if (frame.rgba != nullptr && frame.number != uploaded_frame_) {
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Page::kWidth, Page::kHeight, GL_RGBA,
                        GL_UNSIGNED_BYTE, frame.rgba);
        uploaded_frame_ = frame.number;
    }
    if (frame.rgba != nullptr && !full_screen_ &&
        (width_ != Page::kWidth || height_ != Page::kHeight)) {
        glutReshapeWindow(Page::kWidth, Page::kHeight);
    }

    glViewport(0, 0, width_, height_);
    clear_where_no_frame_covers();
    if (uploaded_frame_ != 0) {
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(0.0f, 0.0f);
        glTexCoord2f(kFrameRight, 0.0f);
        glVertex2f(1.0f, 0.0f);
        glTexCoord2f(kFrameRight, kFrameBottom);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, kFrameBottom);
        glVertex2f(0.0f, 1.0f);
        glEnd();
    }
    glutSwapBuffers();
    frames_shown_.fetch_add(1, std::memory_order_acq_rel);
}

// The frame's quad fills the whole window, so a clear on every refresh would
// only be drawn over: the window is cleared while it has no frame to show,
// and each buffer once after the window's size changes.
void DisplayWindow::clear_where_no_frame_covers() {
    if (uploaded_frame_ != 0 && buffers_to_clear_ == 0) {
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    if (buffers_to_clear_ > 0) {
        --buffers_to_clear_;
    }
}

// The beat keeps to absolute times, so the rounding of each delay to whole
// milliseconds does not drift the rate away from 60 a second.
void DisplayWindow::tick() {
    if (const std::optional<int> code = platform_.end_requested()) {
        leave(*code);
        return;
    }
    // A closed window is gone before freeglut's loop returns, and a timer
    // may still come due in between.
    if (glutGetWindow() == 0) {
        return;
    }
    pause_key_.poll([this] { platform_.freeze_key(); });
    if (pause_key_.window_destroyed()) {
        leave(0);
        return;
    }
    glutPostRedisplay();
    next_tick_ += kTickPeriod;
    const auto now = std::chrono::steady_clock::now();
    if (next_tick_ < now) {
        next_tick_ = now;
    }
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(next_tick_ - now);
    glutTimerFunc(static_cast<unsigned>(delay.count()), on_timer, 0);
}

void DisplayWindow::handle(const KeyAction& action) {
    switch (action.kind) {
        case KeyActionKind::entry:
            platform_.deliver_key(action.entry);
            break;
        case KeyActionKind::freeze:
            platform_.freeze_key();
            break;
        case KeyActionKind::full_screen:
            toggle_full_screen();
            break;
        case KeyActionKind::quit:
            leave(0);
            break;
        case KeyActionKind::none:
            break;
    }
}

void DisplayWindow::toggle_full_screen() {
    full_screen_ = !full_screen_;
    if (full_screen_) {
        glutFullScreen();
    } else {
        glutLeaveFullScreen();
    }
}

// freeglut closes the window and returns from its loop; a closed window ends
// it the same way, with the exit code left at 0, and so does a window that
// another client destroyed.
void DisplayWindow::leave(int exit_code) {
    exit_code_ = exit_code;
    glutLeaveMainLoop();
}

}  // namespace ledges::platform
