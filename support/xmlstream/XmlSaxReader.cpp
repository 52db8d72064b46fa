#include "XmlSaxReader.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SaxState
{
    SaxContent* content;
    xmlParserCtxtPtr context;
    bool unusual = false; // the reading is given up
    bool stopped = false;
    bool rootSeen = false;
};

SaxState* stateOf(void* context)
{
    return static_cast<SaxState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// From the content callbacks only: stopping inside a message callback can free the input while
// libxml2 still reads it.
void giveUp(SaxState* state)
{
    state->unusual = true;
    if (!state->stopped) {
        state->stopped = true;
        xmlStopParser(state->context);
    }
}

// Hands one event to the content unless the reading is given up; gives it up when the content
// refuses the event or throws.
template <typename Event> void deliver(SaxState* state, Event event)
{
    if (state->unusual) {
        giveUp(state);
        return;
    }
    bool accepted = false;
    try {
        accepted = event(*state->content);
    } catch (...) {
        accepted = false;
    }
    if (!accepted)
        giveUp(state);
}

void onStart(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
             int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
             const xmlChar** attributes)
{
    SaxState* state = stateOf(context);
    // an undeclared prefix stays part of the tree's name; defaulted attributes need a DTD
    bool unusual = (prefix && !uri) || defaultedCount > 0;
    for (int i = 0; i < attributeCount && !unusual; ++i)
        unusual = attributes[5 * i + 1] && !attributes[5 * i + 2];
    if (unusual) {
        giveUp(state);
        return;
    }
    if (!state->unusual)
        state->rootSeen = true;
    const SaxElement element{local,
                             prefix,
                             uri,
                             namespaceCount,
                             namespaces,
                             attributeCount,
                             attributes,
                             state->context->version,
                             state->context->standalone};
    deliver(state, [&](SaxContent& content) { return content.startElement(element); });
}

void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    deliver(stateOf(context), [](SaxContent& content) { return content.endElement(); });
}

void onCharacters(void* context, const xmlChar* text, int length)
{
    SaxState* state = stateOf(context);
    const xmlChar* next = state->context->input ? state->context->input->cur : nullptr;
    if (next != text + length)
        next = nullptr;
    const std::string_view view(reinterpret_cast<const char*>(text),
                                static_cast<std::size_t>(length));
    deliver(state, [&](SaxContent& content) { return content.characters(view, next); });
}

// Kept apart from onCharacters: the parser then hands over every piece that starts with a blank
// only after moving past it, as it does for the tree road, which drops blanks.
void onBlanks(void* context, const xmlChar* text, int length)
{
    onCharacters(context, text, length);
}

void onOtherNode(void* context, const xmlChar*)
{
    deliver(stateOf(context), [](SaxContent& content) { return content.otherNode(); });
}

void onCdata(void* context, const xmlChar* text, int)
{
    onOtherNode(context, text);
}

void onUnsure(void* context, const xmlChar*)
{
    giveUp(stateOf(context));
}
void onUnsureSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    giveUp(stateOf(context));
}
void onUnsureInstruction(void* context, const xmlChar*, const xmlChar*)
{
    giveUp(stateOf(context));
}
// A message while the context is made comes before the state is known; the context's error
// fields then tell it.
void onMessage(void* context, xmlErrorPtr)
{
    if (context && static_cast<xmlParserCtxtPtr>(context)->_private)
        stateOf(context)->unusual = true;
}

// Messages raised outside the parser's own channel (opening, encoding conversion, ...) while the
// reading runs: kept quiet, and the reading is given up.
void onGlobalMessage(void* state, xmlErrorPtr)
{
    static_cast<SaxState*>(state)->unusual = true;
}
void onGenericMessage(void* state, const char*, ...)
{
    static_cast<SaxState*>(state)->unusual = true;
}

#ifdef _WIN32
// Binary mode, or the C run time would turn line ends and stop at a control-Z; not handed to
// child processes.
constexpr int kReadFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
#endif

// A regular, non-empty file open for reading, handed to the parser piece by piece as it asks.
class InputFile
{
public:
    // Not open for a folder, an empty or an unreadable file.
    explicit InputFile(const std::string& path) : fd(open(path.c_str(), kReadFlags))
    {
        struct stat info;
        if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)) {
            close(fd);
            fd = -1;
        }
    }
    ~InputFile()
    {
        if (fd >= 0)
            close(fd);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return fd >= 0; }

    // The parser's read callback: the bytes read, 0 at the end, -1 when reading fails. The
    // parser asks for a few kilobytes at a time; the file is read in larger blocks.
    static int read(void* context, char* buffer, int length)
    {
        InputFile& file = *static_cast<InputFile*>(context);
        if (file.next == file.end) {
            ssize_t count;
            do {
                count = ::read(file.fd, file.block.get(), blockSize);
            } while (count < 0 && errno == EINTR);
            if (count <= 0)
                return count < 0 ? -1 : 0;
            file.next = file.block.get();
            file.end = file.next + count;
        }
        const std::size_t taken = std::min(static_cast<std::size_t>(length),
                                           static_cast<std::size_t>(file.end - file.next));
        std::memcpy(buffer, file.next, taken);
        file.next += taken;
        return static_cast<int>(taken);
    }

private:
    static constexpr std::size_t blockSize = 128 * 1024;
    int fd;
    std::unique_ptr<char[]> block{new char[blockSize]};
    const char* next = nullptr;
    const char* end = nullptr;
};

} // namespace

bool readSaxDocument(const std::string& path, SaxContent& content)
{
    InputFile file(path);
    if (!file.isOpen())
        return false;
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = onStart;
    handler.endElementNs = onEnd;
    if (content.readsText()) {
        handler.characters = onCharacters;
        handler.ignorableWhitespace = onBlanks;
    }
    handler.comment = onOtherNode;
    handler.cdataBlock = onCdata;
    handler.processingInstruction = onUnsureInstruction;
    handler.reference = onUnsure;
    handler.internalSubset = onUnsureSubset;
    handler.externalSubset = onUnsureSubset;
    handler.serror = onMessage;
    // Quiet from here on: a message outside the parser's own channel gives the reading up.
    SaxState state{&content, nullptr};
    const xmlStructuredErrorFunc structured = xmlStructuredError;
    void* structuredContext = xmlStructuredErrorContext;
    const xmlGenericErrorFunc generic = xmlGenericError;
    void* genericContext = xmlGenericErrorContext;
    xmlSetStructuredErrorFunc(&state, onGlobalMessage);
    xmlSetGenericErrorFunc(&state, onGenericMessage);
    // Read in small pieces, so that the parser's buffer stays small; the parser finds the encoding
    // itself.
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateIO(InputFile::read, nullptr, &file, XML_CHAR_ENCODING_NONE);
    xmlParserCtxtPtr context = buffer ? xmlNewParserCtxt() : nullptr;
    if (!context) {
        if (buffer)
            xmlFreeParserInputBuffer(buffer);
        xmlSetStructuredErrorFunc(structuredContext, structured);
        xmlSetGenericErrorFunc(genericContext, generic);
        return false;
    }
    *context->sax = handler;
    // No document type is allowed, so replacing entities only decodes references.
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOENT);
    state.context = context;
    context->_private = &state;
    xmlParserInputPtr stream = xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_NONE);
    if (!stream)
        xmlFreeParserInputBuffer(buffer);
    if (stream && inputPush(context, stream) >= 0)
        xmlParseDocument(context);
    else
        state.unusual = true;
    xmlSetStructuredErrorFunc(structuredContext, structured);
    xmlSetGenericErrorFunc(genericContext, generic);

    const bool complete = !state.unusual && state.rootSeen && context->wellFormed &&
                          context->errNo == XML_ERR_OK && context->lastError.code == XML_ERR_OK;
    if (context->myDoc)
        xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
    return complete;
}

bool isDroppedBlank(std::string_view text, const xmlChar* next, bool openHasChild)
{
    if (next == nullptr) {
        return false;
    }
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    if (*next == '\r') {
        return true;
    }
    return *next == '<' && (next[1] != '/' || openHasChild);
}
