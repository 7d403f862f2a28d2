// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX file descriptor that closes itself.
#pragma once

#include <unistd.h>
#include <utility>

namespace sim {

// Owns one descriptor. Declaring the move operations removes copying.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd)
    { }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(FileDescriptor &&other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    { }
    // The swap hands the previous descriptor to `other`, which closes it when destroyed.
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    // -1 means no descriptor; valid() and the destructor test for it.
    int fd_ = -1;
};

} // namespace sim
