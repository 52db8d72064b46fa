// An open file descriptor that closes itself on every road out of a scope.
#ifndef GOALCOV_FILEUTIL_FILEDESCRIPTOR_H
#define GOALCOV_FILEUTIL_FILEDESCRIPTOR_H

#include <unistd.h>

class FileDescriptor
{
public:
    FileDescriptor() = default;
    // Takes descriptor over; a negative one (a failed open) holds nothing.
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.descriptor_)
    {
        other.descriptor_ = -1;
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            close();
            descriptor_ = other.descriptor_;
            other.descriptor_ = -1;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // The descriptor, -1 when none is held.
    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    // Closes now, for a caller that must know the outcome (a write that fails only at the close)
    // or must close before the next step. True when a descriptor was held and closed without
    // error; none is held afterwards either way.
    bool close()
    {
        if (descriptor_ < 0) {
            return false;
        }
        const int closed = ::close(descriptor_);
        descriptor_ = -1;
        return closed == 0;
    }

private:
    int descriptor_ = -1;
};

#endif
