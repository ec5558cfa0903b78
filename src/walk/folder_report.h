// What the walk of one listed folder leaves behind, told in the words both
// front ends use for a folder that stays.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>

namespace walk {

// Raised by a walk handler to end the walk at the file in hand once a stop
// was requested.
class EWalkStopped : public std::exception {
  public:
    const char* what() const noexcept override { return "stopped"; }
};

// Why the walk would refuse the folder path names outright (a link, not a
// folder, the root folder, a pseudo file system, ...), in the platform's
// plain words; nothing when it can be held. Only looks.
std::optional<std::string> RefusedFolder(const std::string& path);

// Counts the entries a walk could not erase and remembers what ended it.
class TFolderTally {
  public:
    // One entry inside the folder stays (not erased, or left by the walk).
    void CountLeft() { ++left_; }
    // The error what ended the walk at the entry path; leftAs is the name the
    // entry was left under, when a method had renamed it.
    void EndedAt(const std::string& path, const std::string& what, const std::string& leftAs);
    // The walk's own account of why it ended; an earlier EndedAt wins.
    void Stopped(const std::string& reason) {
        if (endedAt_.empty()) endedAt_ = reason;
    }

    // Why the folder is still there. stopRequested: the user or a signal
    // stopped the run.
    std::string Reason(bool stopRequested) const;

  private:
    size_t left_ = 0;
    std::string endedAt_;
};

}  // namespace walk
