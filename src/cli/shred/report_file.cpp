/*
 * Collects stream output in a 64 KiB array and writes it to a platform file when the array fills,
 * on sync and at Close. Once a write fails, nothing more is written and Close reports false. Close
 * also flushes to the disk and checks that the file still has a name.
 */
#include "cli/shred/report_file.h"

#include "platform/errors.h"

namespace cli {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

TFileBuffer::TFileBuffer() : buffer_(kBufferSize) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool TFileBuffer::Open(const std::string& path, std::string& reason) {
    uint32_t error = 0;
    file_ = platform::File::Open(path, platform::FileAccess::kWrite,
                                 platform::FileDisposition::kCreateAlways, platform::kFileFlagNone,
                                 error);
    if (!file_.IsOpen()) {
        reason = platform::ErrorText(error);
        return false;
    }
    return true;
}

bool TFileBuffer::WriteBuffered() {
    const char* data = pbase();
    size_t left = static_cast<size_t>(pptr() - pbase());
    // Write may take only part of the data, so the loop resumes after each partial count.
    while (left > 0 && !failed_) {
        const int64_t written = file_.Write(data, left);
        if (written <= 0) {
            failed_ = true;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // Resetting even after a failure drops the unwritten bytes, so later output never overruns the
    // array.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return !failed_;
}

TFileBuffer::int_type TFileBuffer::overflow(int_type c) {
    if (!file_.IsOpen() || !WriteBuffered()) return traits_type::eof();
    // WriteBuffered has just emptied the array, so there is room for c.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int TFileBuffer::sync() {
    return file_.IsOpen() && WriteBuffered() ? 0 : -1;
}

bool TFileBuffer::Close() {
    if (!file_.IsOpen()) return !failed_;
    WriteBuffered();
    // A record that is not on the disk is no record; nor is one that was
    // itself erased with the paths it records.
    if (!file_.Flush()) failed_ = true;
    if (!file_.HasName()) unnamed_ = failed_ = true;
    if (!file_.Close()) failed_ = true;
    return !failed_;
}

}  // namespace cli
