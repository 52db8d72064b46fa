// The self-closing descriptor: closed once on every road out, never twice, and its close says
// whether it succeeded.
#include "FileDescriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// An open descriptor answers F_GETFD; only a failure with EBADF means closed, so any other error
// still counts as open.
bool isOpenDescriptor(int descriptor)
{
    return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

int openNull()
{
    // Read-only /dev/null gives a real descriptor to hold; O_CLOEXEC keeps it out of any child
    // process.
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(FileDescriptor, ClosedWhenItsHolderEnds)
{
    int descriptor = -1;
    {
        const FileDescriptor file(openNull());
        descriptor = file.get();
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(isOpenDescriptor(descriptor));
    }
    // The holder's end closed it, so the number no longer names an open file.
    EXPECT_FALSE(isOpenDescriptor(descriptor));
}

TEST(FileDescriptor, MovedHolderClosesOnce)
{
    FileDescriptor first(openNull());
    const int descriptor = first.get();
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(descriptor, second.get());
    FileDescriptor third(openNull());
    const int replaced = third.get();
    // Move assignment closes the descriptor third held before taking second's.
    third = std::move(second);
    EXPECT_FALSE(isOpenDescriptor(replaced)) << "the descriptor held before is closed";
    EXPECT_EQ(descriptor, third.get());
    EXPECT_TRUE(isOpenDescriptor(descriptor));
    EXPECT_TRUE(third.close());
    EXPECT_FALSE(isOpenDescriptor(descriptor));
    EXPECT_FALSE(third.close()) << "nothing held any more";
}

TEST(FileDescriptor, FailedOpenHoldsNothing)
{
    FileDescriptor file(open("/nonexistent/goalcov", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(file.isOpen());
    // open gave -1, and the holder reports that same -1 rather than a descriptor.
    EXPECT_EQ(-1, file.get());
    EXPECT_FALSE(file.close());
}

} // namespace
