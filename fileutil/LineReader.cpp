// Reading text files line by line: one line at a time, or a large block of lines in place.
#include "LineReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One fgets piece and the number of bytes it holds. Zero bytes from the stream are data: the
// buffer is filled with line feeds first, so the zero that ends the piece is the one followed by
// filler (or by nothing), and a line feed read from the stream is the one followed by that zero.
// 0 when nothing could be read.
size_t readPiece(FILE* stream, char* piece, size_t size)
{
    std::memset(piece, '\n', size);
    if (std::fgets(piece, static_cast<int>(size), stream) == nullptr) {
        return 0;
    }
    const char* feed = static_cast<const char*>(std::memchr(piece, '\n', size));
    if (feed == nullptr) {
        return size - 1;
    }
    const size_t at = static_cast<size_t>(feed - piece);
    if (at + 1 < size && piece[at + 1] == '\0') {
        return at + 1;
    }
    return at - 1;
}

} // namespace

int readLine(FILE* stream, std::string& line)
{
    if (stream == nullptr) {
        return 0;
    }
    line.clear();
#ifdef FILEUTIL_REPORTGEN_BUILD
    char piece[200];
#else
    char piece[100];
#endif
    int result = 0;
    size_t length;
    while ((length = readPiece(stream, piece, sizeof piece)) != 0) {
        line.append(piece, length);
        if (std::memchr(piece, '\r', length) != nullptr ||
            std::memchr(piece, '\n', length) != nullptr) {
            result = 1;
            break;
        }
    }
#ifdef FILEUTIL_REPORTGEN_BUILD
    // reportgen's readers want the bare line.
    std::string::size_type end = line.find('\r');
    if (end != std::string::npos) {
        line.erase(end);
    }
    end = line.find('\n');
    if (end != std::string::npos) {
        line.erase(end);
    }
#endif
    return result;
}

namespace {

#ifdef FILEUTIL_REPORTGEN_BUILD
constexpr size_t kLinePiece = 199;
#else
constexpr size_t kLinePiece = 99;
#endif

} // namespace

void LineBlockReader::Release::operator()(char* block) const
{
    std::free(block);
}

LineBlockReader::LineBlockReader(FILE* stream, size_t blockSize)
    : stream_(stream), blockSize_(blockSize > 0 ? blockSize : 1), atEnd_(stream == nullptr)
{
    if (stream_ != nullptr) {
        buffer_.reset(static_cast<char*>(std::malloc(blockSize_)));
        if (!buffer_) {
            throw std::bad_alloc();
        }
        capacity_ = blockSize_;
    }
}

void LineBlockReader::judgeLongLines(std::function<LongLine(std::string_view text)> judge)
{
    judge_ = std::move(judge);
}

void LineBlockReader::findReturn()
{
    const void* found = std::memchr(buffer_.get() + begin_, '\r', end_ - begin_);
    nextReturn_ =
        found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.get()) : end_;
}

void LineBlockReader::refill()
{
    if (nextReturn_ < begin_) {
        findReturn();
    }
    // Keep the unfinished line, behind the first bytes of a line being cut.
    const size_t front = cut_ ? cutLength_ : 0;
    if (begin_ > front) {
        std::memmove(buffer_.get() + front, buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_ - front;
        nextReturn_ -= begin_ - front;
        feedsSearched_ = feedsSearched_ > begin_ ? feedsSearched_ - (begin_ - front) : front;
        begin_ = front;
    }
    // Grown for a long line, the buffer goes back to one block once that line is done. realloc
    // rather than a copy: a big block is remapped, so a long line is held once, not twice.
    size_t wanted = capacity_;
    if (capacity_ > blockSize_ && end_ < blockSize_) {
        wanted = blockSize_;
    } else if (end_ == capacity_) {
        wanted = capacity_ + std::max(capacity_ / 2, blockSize_);
    }
    if (wanted != capacity_) {
        char* moved = static_cast<char*>(std::realloc(buffer_.get(), wanted));
        if (moved == nullptr) {
            throw std::bad_alloc();
        }
        buffer_.release();
        buffer_.reset(moved);
        capacity_ = wanted;
    }
    // At most a block at a time: what follows a long line is handed out block by block as usual.
    const size_t room = std::min(capacity_ - end_, blockSize_);
    const size_t got = std::fread(buffer_.get() + end_, 1, room, stream_);
    if (got == 0) {
        atEnd_ = true;
        return;
    }
    // A carriage return not found before the new bytes may be among them.
    if (nextReturn_ >= end_) {
        const void* found = std::memchr(buffer_.get() + end_, '\r', got);
        nextReturn_ = found ? static_cast<size_t>(static_cast<const char*>(found) - buffer_.get())
                            : end_ + got;
    }
    end_ += got;
}

bool LineBlockReader::splitLine(size_t& next, std::string_view& line)
{
    const char* data = buffer_.get();
    // A long line is searched for its line feed once, not again after every block read.
    const size_t from = std::max(begin_, feedsSearched_);
    const void* feed = std::memchr(data + from, '\n', end_ - from);
    if (feed == nullptr) {
        feedsSearched_ = end_;
    }
    const size_t feedAt = feed ? static_cast<size_t>(static_cast<const char*>(feed) - data) : end_;
    if (nextReturn_ < begin_) {
        findReturn();
    }
    if (nextReturn_ < feedAt) {
        // The line ends with the piece that holds the carriage return; what follows that piece
        // up to the line feed is the next line.
        const size_t pieceEnd = begin_ + ((nextReturn_ - begin_) / kLinePiece + 1) * kLinePiece;
        if (feed != nullptr) {
            next = std::min(pieceEnd, feedAt + 1);
        } else if (pieceEnd <= end_) {
            next = pieceEnd;
        } else if (atEnd_) {
            next = end_;
        } else {
            return false;
        }
#ifdef FILEUTIL_REPORTGEN_BUILD
        line = std::string_view(data + begin_, nextReturn_ - begin_);
#else
        line = std::string_view(data + begin_, next - begin_);
#endif
        return true;
    }
    if (feed == nullptr) {
        return false;
    }
    next = feedAt + 1;
#ifdef FILEUTIL_REPORTGEN_BUILD
    line = std::string_view(data + begin_, feedAt - begin_);
#else
    line = std::string_view(data + begin_, next - begin_);
#endif
    return true;
}

void LineBlockReader::startPassingOver(bool cut, size_t cutLength)
{
    passing_ = true;
    cut_ = cut;
    cutLength_ = cut ? cutLength : 0;
    // The cut bytes stay where they are; the rest is read on behind them.
    begin_ += cutLength_;
    passed_ = cutLength_;
    passEnd_ = SIZE_MAX;
}

bool LineBlockReader::passOver()
{
    const char* data = buffer_.get();
    const size_t available = end_ - begin_;
    // The line ends where readLine's piece with its first carriage return ends, or earlier at a
    // line feed; pieces are counted from the line's start.
    if (passEnd_ == SIZE_MAX) {
        if (const void* found = std::memchr(data + begin_, '\r', available)) {
            const size_t at =
                passed_ + static_cast<size_t>(static_cast<const char*>(found) - (data + begin_));
            passEnd_ = (at / kLinePiece + 1) * kLinePiece;
        }
    }
    const size_t left = passEnd_ == SIZE_MAX ? available : std::min(available, passEnd_ - passed_);
    if (const void* feed = std::memchr(data + begin_, '\n', left)) {
        begin_ = static_cast<size_t>(static_cast<const char*>(feed) - data) + 1;
        return true;
    }
    if (passEnd_ != SIZE_MAX && passEnd_ - passed_ <= available) {
        begin_ += passEnd_ - passed_;
        return true;
    }
    passed_ += available;
    begin_ = end_;
    return false;
}

LineBlockReader::Block LineBlockReader::takeFirstLine(std::vector<std::string_view>& lines)
{
    if (lines.empty() || lines.front().data() != buffer_.get() ||
        lines.front().size() < blockSize_) {
        return nullptr;
    }
    // What follows the line (the other lines and the unfinished one) is at most about a block.
    const size_t from =
        lines.size() > 1 ? static_cast<size_t>(lines[1].data() - buffer_.get()) : begin_;
    const size_t rest = end_ - from;
    const size_t capacity = std::max(blockSize_, rest);
    Block fresh(static_cast<char*>(std::malloc(capacity)));
    if (!fresh) {
        throw std::bad_alloc();
    }
    std::memcpy(fresh.get(), buffer_.get() + from, rest);
    for (size_t i = 1; i < lines.size(); ++i) {
        lines[i] = std::string_view(fresh.get() + (lines[i].data() - buffer_.get() - from),
                                    lines[i].size());
    }
    Block taken = std::move(buffer_);
    buffer_ = std::move(fresh);
    capacity_ = capacity;
    feedsSearched_ = std::max(feedsSearched_, begin_) - from;
    begin_ -= from;
    end_ -= from;
    findReturn();
    // Shrunk to the line: a grown buffer is remapped in place, so this frees without copying.
    const size_t length = lines.front().size();
    if (char* shrunk = static_cast<char*>(std::realloc(taken.get(), length))) {
        taken.release();
        taken.reset(shrunk);
    }
    lines.front() = std::string_view(taken.get(), length);
    return taken;
}

bool LineBlockReader::nextLines(std::vector<std::string_view>& lines)
{
    lines.clear();
    for (;;) {
        if (passing_) {
            const bool ended = passOver();
            if (!ended && !atEnd_) {
                refill();
                continue;
            }
            passing_ = false;
            // A cut line counts only when it has an end: at the end of the stream, only a
            // carriage return gives it one.
            if (cut_ && (ended || passEnd_ != SIZE_MAX)) {
                lines.emplace_back(buffer_.get(), cutLength_);
            }
            cut_ = false;
            cutLength_ = 0;
            if (!ended) {
                return !lines.empty();
            }
            feedsSearched_ = begin_;
            findReturn();
        }
        size_t next = 0;
        std::string_view line;
        while (begin_ < end_ && splitLine(next, line)) {
            lines.push_back(line);
            begin_ = next;
        }
        if (!lines.empty()) {
            return true;
        }
        if (atEnd_) {
            return false;
        }
        if (judge_ && begin_ == 0 && end_ == capacity_) {
            const size_t textEnd = std::min(nextReturn_, end_);
            const std::string_view text(buffer_.get(), textEnd);
            const LongLine verdict = judge_(text);
            if (verdict.action != LongLine::Keep) {
                startPassingOver(verdict.action == LongLine::Cut,
                                 std::min(verdict.length, text.size()));
                continue;
            }
        }
        // At the end of the stream the unfinished line is looked at once more: a carriage
        // return still ends it.
        refill();
    }
}
