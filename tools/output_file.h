#pragma once

// An output of the replay tool, written so that no path named on the command
// line is removed or left half-written:
//   - a regular file, new or old, is written to a temporary file beside it,
//     which takes its place only at put_in_place(), once every output is
//     complete, with the old file's permission bits and, where the program
//     may give them, its owner and group; until then, and after any
//     failure, the old file stands as it was and no new one appears;
//   - a link to a file writes that file, and the link stays;
//   - a character device (/dev/null) is written in place, and so is a FIFO,
//     opened only at the first write: a reader that opens the outputs in the
//     order they are written never waits for the program to open another;
//   - a block device and a link to nothing are refused, and opening a folder
//     or a socket fails.
// Every signal that ends the program and that a handler may catch, but
// those that report a crash, removes the temporary files before it ends the
// program. SIGXFSZ is ignored, so that a limit on the size of files fails
// the write that passes it.

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace ledges::replay {

// Why an output cannot be made ready or written, without its name.
class OutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class OutputFile {
  public:
    // "-" is standard output. Throws OutputError when the path cannot take
    // an output; a regular file's temporary file is made here.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless put_in_place() has put it in place.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The two would write one file: a regular file or a FIFO named twice.
    // A character device may take both.
    bool same_file(const OutputFile& other) const;
    // The output would write the file that `info` describes.
    bool writes(const struct stat& info) const;

    // Buffered; throws OutputError when the bytes cannot be written.
    void write(std::string_view bytes);
    // Writes what is buffered and closes the output; a temporary file gets
    // the old file's permissions first. Throws OutputError.
    void finish();
    // After finish(), puts the temporary file in the place of the path.
    // Throws OutputError, leaving the path as it was.
    void put_in_place();

  private:
    enum class Kind { standard_output, in_place, replacing };

    void open_output();
    void open_in_place();
    void make_temp_file(std::string target);
    void keep_old_permissions();
    void flush();
    void discard();

    Kind kind_ = Kind::standard_output;
    std::string path_;      // as given: a FIFO or device is opened by it
    std::string target_;    // the full path that the temporary file replaces
    bool existed_ = false;  // and info_ tells what it was
    struct stat info_ {};
    int fd_ = -1;
    int temp_slot_ = -1;  // the temporary file's entry for the signal handler
    std::string buffer_;
};

}  // namespace ledges::replay
