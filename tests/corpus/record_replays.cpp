// ledges_record_replays: records the replays of tests/replays anew from the
// game as it is built, and tells for each which frames changed against its
// earlier recording, and what the replay goes through.
//
//   ledges_record_replays [NAME ...]     (all replays when none is named)
//
// For a change that is meant to alter the game's behaviour; scripts/
// record-replays builds this program and runs it.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/corpus/corpus.h"
#include "tests/corpus/coverage.h"
#include "tests/corpus/recording.h"
#include "tools/key_script.h"
#include "tools/replay_run.h"

namespace ledges::corpus {
namespace {

// The frames that differ between the earlier recording and the new one.
class ChangeCount {
  public:
    // A missing or unreadable earlier recording leaves reader_ empty and sets missing_. Every
    // frame then counts as changed, and summary reports the recording as made anew instead of
    // giving counts.
    explicit ChangeCount(const std::filesystem::path& earlier) {
        if (!std::filesystem::exists(earlier)) {
            missing_ = "no earlier recording";
            return;
        }
        try {
            file_ = read_file(earlier);
            reader_.emplace(file_);
        } catch (const std::exception& error) {
            missing_ = std::string("the earlier recording is unreadable: ") + error.what();
        }
    }

    // Reads the earlier recording in step with the new frames; a frame is the same only when both
    // its trace line and its page digest match. A damaged earlier recording drops the reader, so
    // that frame and every later one count as changed.
    void add(std::uint64_t frame, const RecordedFrame& now) {
        RecordedFrame then;
        bool same = false;
        try {
            same =
                reader_ && reader_->next(then) && then.trace == now.trace && then.page == now.page;
        } catch (const RecordingError&) {
            reader_.reset();
        }
        count(frame, same);
    }

    // Frames of the earlier recording that the new run no longer reaches.
    void finish(std::uint64_t frames) {
        if (!reader_) {
            return;
        }
        RecordedFrame then;
        // Earlier frames past the new last frame are numbered on from it: a new run of 100 frames
        // against an earlier one of 103 counts frames 101 to 103 as changed. A read error just
        // ends the count.
        std::uint64_t frame = frames;
        try {
            while (reader_->next(then)) {
                count(++frame, false);
            }
        } catch (const RecordingError&) {
        }
    }

    // For example "3 of 100 frames changed, the first at frame 42". frames is the new run's
    // length, so changed_ can exceed it when the earlier recording ran longer.
    std::string summary(std::uint64_t frames) const {
        if (missing_) {
            return *missing_ + ", recorded anew";
        }
        if (changed_ == 0) {
            return "unchanged";
        }
        return std::to_string(changed_) + " of " + std::to_string(frames) +
               " frames changed, the first at frame " + std::to_string(first_changed_);
    }

  private:
    void count(std::uint64_t frame, bool same) {
        if (same) {
            return;
        }
        // The post-increment tests the count as it stood before this frame, so only the first
        // change sets first_changed_.
        if (changed_++ == 0) {
            first_changed_ = frame;
        }
    }

    std::optional<std::string> missing_;
    std::string file_;
    std::optional<RecordingReader> reader_;
    std::uint64_t changed_ = 0;
    std::uint64_t first_changed_ = 0;
};

// Written beside the old file and renamed over it only once complete.
void write_whole(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path fresh = path.string() + ".new";
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    // Checked after close so that a failed flush is caught too; the partial .new file is removed
    // and the old recording stays untouched.
    if (!out) {
        std::filesystem::remove(fresh);
        throw std::runtime_error("cannot write " + fresh.string());
    }
    std::filesystem::rename(fresh, path);
}

// The script is parsed first, so a malformed script throws before anything is written. start
// exists only to give the coverage count the game state before frame 1.
void record_case(const CorpusCase& c) {
    const std::string script = read_file(script_path(c));
    std::istringstream in(script);
    const replay::KeyScript keys = replay::parse_key_script(in);
    replay::Replay start(c.settings, {});

    // The script's digest goes into the recording, tying the recording to this exact script text.
    RecordingWriter writer(c.settings, text_digest(script));
    ChangeCount changes(recording_path(c));
    CoverageCount coverage(start.game().state, keys);
    std::uint64_t frames = 0;
    // The callback always returns true, so the run ends only at last_frame or at an end screen.
    // frames ends as the last frame number seen, or 0 when there was none.
    play_script(c.settings, script, c.last_frame,
                [&](const replay::FrameRecord& record, const platform::Page& page) {
                    const RecordedFrame frame{replay::trace_line(record), page_digest(page)};
                    writer.add(frame);
                    changes.add(record.frame, frame);
                    coverage.add(record);
                    frames = record.frame;
                    return true;
                });
    changes.finish(frames);
    const std::string file = writer.finish();
    // ChangeCount's constructor already read the earlier recording in full, so replacing it here
    // cannot disturb the comparison. An exception earlier in this function leaves the old file in
    // place.
    write_whole(recording_path(c), file);
    std::printf("%s: %s (%zu bytes)\n  %s\n", std::string(c.name).c_str(),
                changes.summary(frames).c_str(), file.size(),
                coverage.coverage().summary().c_str());
}

// Every name is checked before any replay is recorded, so a misspelt name exits with 2 having
// changed nothing. Cases are recorded in corpus order, not in the order named, and a name given
// twice records once.
int run(int argc, char** argv) {
    std::vector<std::string> names(argv + 1, argv + argc);
    for (const std::string& name : names) {
        bool known = false;
        for (const CorpusCase& c : corpus_cases()) {
            known = known || c.name == name;
        }
        if (!known) {
            std::fprintf(stderr, "ledges_record_replays: no replay is called %s\n", name.c_str());
            return 2;
        }
    }
    std::uintmax_t total = 0;
    for (const CorpusCase& c : corpus_cases()) {
        bool wanted = names.empty();
        for (const std::string& name : names) {
            wanted = wanted || c.name == name;
        }
        if (wanted) {
            record_case(c);
        }
        // The total covers every case's recording, whether recorded now or not; a missing file
        // adds 0 instead of throwing.
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(recording_path(c), missing);
        total += missing ? 0 : size;
    }
    std::printf("%ju bytes in all recordings\n", total);
    return 0;
}

}  // namespace
}  // namespace ledges::corpus

// Any exception, such as an unreadable script or a failed write, ends the run with status 1 and
// its message; cases recorded before it keep their new files.
int main(int argc, char** argv) {
    try {
        return ledges::corpus::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ledges_record_replays: %s\n", error.what());
        return 1;
    }
}
