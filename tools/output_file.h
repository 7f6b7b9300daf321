#pragma once

// An output of the replay tool, written so that no path named on the command
// line is removed or left half-written:
//   - a regular file, new or old, is written to a temporary file beside it,
//     which replaces it only once complete (the old file's permissions are
//     kept); until then, and after any failure, the old file stands as it
//     was and no new one appears;
//   - a link to a file writes that file, and the link stays;
//   - a FIFO or a character device (/dev/null) is written in place, opened
//     at the first write, and never removed;
//   - a folder, a block device, a socket and a link to nothing are refused.
// A temporary file is removed as well when the program is ended by SIGHUP,
// SIGINT, SIGPIPE or SIGTERM.

#include <sys/types.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ledges::replay {

// Why an output cannot be made ready or written, without its name.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Which file a name stands for, to tell two names of one file from two
// files: an existing file by its device and inode, a file still to be made
// by the full path it will have.
struct FileIdentity {
    bool known = false;  // false: nothing is known, and it equals nothing
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;  // of a file still to be made

    bool same_file(const FileIdentity& other) const;
};

// The file that `path` names after its links; not known when it cannot be
// looked at.
FileIdentity identify_file(const std::string& path);

class OutputFile {
  public:
    // "-" is standard output. Throws OutputError when the path cannot take
    // an output; a regular file's temporary file is made here.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless commit() has put it in place.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const FileIdentity& identity() const { return identity_; }

    // Buffered; throws OutputError when the bytes cannot be written.
    void write(std::string_view bytes);
    // Writes what is buffered and puts the output in place: the temporary
    // file replaces the path, a FIFO or device is closed. Throws
    // OutputError when that fails, leaving the path as it was.
    void commit();

  private:
    enum class Kind { standard_output, in_place, replacing };

    // The old file's owner is kept when the program may give it.
    struct Owner {
        uid_t user;
        gid_t group;
    };

    void make_ready();
    void make_ready_for_new_file();
    void make_ready_to_replace(std::string target, mode_t mode, const Owner* owner);
    void open_in_place();
    void flush();
    void write_all(std::string_view bytes);
    void discard();

    Kind kind_ = Kind::standard_output;
    std::string path_;    // as given: a FIFO or device is opened by it
    std::string target_;  // the full path that the temporary file replaces
    int fd_ = -1;
    int temp_slot_ = -1;  // the temporary file's entry for the signal handler
    bool committed_ = false;
    FileIdentity identity_;
    std::vector<char> buffer_;
};

}  // namespace ledges::replay
