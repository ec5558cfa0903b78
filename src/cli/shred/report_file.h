// The file --report FILE writes to: created, or an existing regular file
// cut to zero length, by the platform's file open, which never follows a
// link in its last component and never opens a device or FIFO; so naming a
// report file in a folder others can write cannot redirect it elsewhere.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/file.h"

namespace cli {

// A stream buffer writing to a platform file.
class TFileBuffer : public std::streambuf {
  public:
    TFileBuffer();
    // False with the reason when the file cannot be opened for writing.
    bool Open(const std::string& path, std::string& reason);
    // Writes what is buffered and closes the file; false when any write,
    // the flush to the disk or the close failed, or when the file lost its
    // name meanwhile (it lay among the paths erased).
    bool Close();
    // The file lost its name before it was closed.
    bool Unnamed() const { return unnamed_; }

  private:
    int_type overflow(int_type c) override;
    int sync() override;
    bool WriteBuffered();

    platform::File file_;
    std::vector<char> buffer_;
    bool failed_ = false;
    bool unnamed_ = false;
};

class TReportFile : public std::ostream {
  public:
    TReportFile() : std::ostream(nullptr) { rdbuf(&buffer_); }
    ~TReportFile() override { buffer_.Close(); }
    TReportFile(const TReportFile&) = delete;
    TReportFile& operator=(const TReportFile&) = delete;

    bool Open(const std::string& path, std::string& reason) { return buffer_.Open(path, reason); }
    bool Close() { return buffer_.Close() && static_cast<bool>(*this); }
    bool Unnamed() const { return buffer_.Unnamed(); }

  private:
    TFileBuffer buffer_;
};

}  // namespace cli
