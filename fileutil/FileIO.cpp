// Whole files written in one go.
#include "FileIO.h"

#include <cstdio>

namespace {

bool writeWholeFileSilently(const std::string& path, const std::function<bool(FILE*)>& write)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = false;
    if (file != nullptr) {
        written = write(file) && std::ferror(file) == 0;
        // A full disk often shows only when the buffer is flushed on close.
        written = std::fclose(file) == 0 && written;
    }
    return written;
}

std::function<bool(FILE*)> textWriter(const std::string& text)
{
    return [&text](FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    };
}

}  // namespace

int writeWholeFileWith(const std::string& path, const std::function<bool(FILE*)>& write)
{
    if (!writeWholeFileSilently(path, write)) {
        std::fprintf(stderr, "Failed to write file %s\n", path.c_str());
        std::fflush(stderr);
        return 0;
    }
    return 1;
}

int writeWholeFile(const std::string& path, const std::string& text)
{
    return writeWholeFileWith(path, textWriter(text));
}

int writeWholeFileQuietly(const std::string& path, const std::string& text)
{
    return writeWholeFileSilently(path, textWriter(text)) ? 1 : 0;
}
