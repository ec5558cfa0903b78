// An owned file descriptor: closed when it goes, moved rather than copied.
#pragma once

#include <utility>

namespace platform {

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // A descriptor of its own on what fd holds (close-on-exec); not open
    // when fd cannot be duplicated (errno tells why).
    static Descriptor Duplicate(int fd);

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes the descriptor held now, if any.
    void Reset(int fd = -1);
    // Closes it now and says how that went: 0, or the errno value of a
    // close that failed (a write-back error, say).
    int Close();
    // Hands the descriptor over to a new owner (fdopendir, say); -1 when
    // none is held.
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_ = -1;
};

}  // namespace platform
