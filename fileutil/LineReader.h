// Reading text line by line: readLine, one line at a time, and LineBlockReader, many lines in
// place.
#ifndef GOALCOV_FILEUTIL_LINEREADER_H
#define GOALCOV_FILEUTIL_LINEREADER_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads the next line of stream into line (emptied first). 1 when a line ended by a carriage
// return or line feed was read; 0 for a null stream (line untouched) or when the input ends first
// (an unterminated last line stays in line). annotool's build keeps the line end; reportgen's
// build (FILEUTIL_REPORTGEN_BUILD) cuts the line at its first carriage return, then line feed.
int readLine(FILE* stream, std::string& line);

// Reads a stream in large blocks and hands out, in place, the lines that readLine called in a loop
// would deliver (the same pieces, line ends and zero bytes; an unterminated last line is not
// delivered), so that a big file costs no copy per line. A line longer than a block costs its
// length once; a judge (judgeLongLines) can have it passed over in the memory of one block.
class LineBlockReader
{
public:
    static constexpr size_t defaultBlockSize = size_t{1} << 20;

    // A null stream reads nothing. blockSize is how much is read at a time (at least one byte).
    explicit LineBlockReader(FILE* stream, size_t blockSize = defaultBlockSize);

    // Fills lines with the next lines, as many as the block holds; false, with lines empty, once
    // the stream has no more. The views stay valid until the next call. Throws std::bad_alloc
    // when a long line finds no memory.
    bool nextLines(std::vector<std::string_view>& lines);

    // What becomes of a line that has filled the buffer.
    struct LongLine
    {
        enum Action { Keep, Cut, PassOver };
        Action action = Keep;
        size_t length = 0; // Cut: how many bytes of the line are delivered
    };
    // A line that fills the buffer is shown to judge, with its text so far (bytes before any line
    // end; a prefix of the line's text), each time before the buffer would grow for it: Keep reads
    // on, Cut delivers its first length bytes (at most the text shown) as the line, PassOver
    // delivers nothing of it. The rest of a line cut or passed over is read on to its end without
    // being kept.
    void judgeLongLines(std::function<LongLine(std::string_view text)> judge);

    struct Release
    {
        void operator()(char* block) const;
    };
    using Block = std::unique_ptr<char, Release>;
    // The memory of the first of the lines just delivered, when that line is at least a block
    // long: a block that holds the line from its start (and no more), which the caller keeps
    // instead of copying the line. The other lines are moved to the reader's new buffer and
    // lines is updated to them. Null, with nothing changed, for a shorter first line.
    Block takeFirstLine(std::vector<std::string_view>& lines);

private:
    // The end of the line that starts at begin_, and its text; false when the buffer does not
    // hold the whole line yet (or, at the end of the stream, it is an unterminated last line).
    bool splitLine(size_t& next, std::string_view& line);
    // Moves the unfinished line to the front, grows the buffer when the line fills it, and reads
    // at most a block behind it.
    void refill();
    // Consumes what the buffer holds of the line passed over; true once its end is reached.
    bool passOver();
    void startPassingOver(bool cut, size_t cutLength);
    // nextReturn_ for a buffer whose content was not looked at from begin_ on.
    void findReturn();

    FILE* stream_;
    size_t blockSize_;
    Block buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0;
    size_t end_ = 0;
    size_t nextReturn_ = 0;    // first carriage return at or after begin_, or end_ when none
    size_t feedsSearched_ = 0; // no line feed from begin_ up to here
    bool atEnd_ = false;
    std::function<LongLine(std::string_view)> judge_;
    bool passing_ = false; // the line at begin_ is being passed over
    size_t passed_ = 0;    // how much of it lay before begin_
    size_t passEnd_ = 0;   // where it ends, once a carriage return fixed that; else SIZE_MAX
    bool cut_ = false;     // its first cutLength_ bytes wait at the buffer's front
    size_t cutLength_ = 0;
};

#endif
