// errorlib's constant tables, the exit status rule, heads and the cutting of texts into lines,
// exercised in process: none of these cases warns, so errorlib need not be started.
#include "errorlib.h"
#include "errorlib_internal.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::take;

// One row per code: the value errorlib_exit_status returns with no configuration, and the low byte
// of that value as an 8-bit process status shows it.
struct StatusCase
{
    int code;
    int exit_status;
    int process_status;
};

// With a null configuration each code's own row decides; for example, NOT_ENOUGH_MEMORY gives -2,
// whose low byte 0xfe is 254, while the signal rows give 139 and 159, which pass the mask
// unchanged.
TEST(ErrorlibTables, ExitStatusFollowsTheRowWithoutConfiguration)
{
    const StatusCase cases[] = {
        {ERRORLIB_SUCCESS, 0, 0},
        {ERRORLIB_ARGUMENT_MALFORMED, -1, 255},
        {ERRORLIB_FATAL_ERROR, -1, 255},
        {ERRORLIB_NOT_ENOUGH_MEMORY, -2, 254},
        {ERRORLIB_FILE_OPEN_ERROR, -4, 252},
        {ERRORLIB_PARSE_ERROR, -5, 251},
        {ERRORLIB_CONSISTENCY_ERROR, -8, 248},
        {ERRORLIB_LOCK_ERROR, -15, 241},
        {ERRORLIB_SIGSEGV, 139, 139},
        {ERRORLIB_SIGXFSZ, 159, 159},
        {ERRORLIB_FAILED_ASSERTION, -7, 249},
        {ERRORLIB_NOT_SUPPORTED, -9, 247},
        {ERRORLIB_UNKNOWN_ERROR, 1, 1},
        {ERRORLIB_INVALID_ERROR_CODE, -1, 255},
    };
    for (const StatusCase& c : cases) {
        // The null third argument means no exit configuration is consulted.
        int status = errorlib_exit_status(c.code, "prog", nullptr);
        EXPECT_EQ(status, c.exit_status) << "code " << c.code;
        // Masking models the 8-bit process status: -1 & 0xff is 255 and -15 & 0xff is 241.
        EXPECT_EQ(status & 0xff, c.process_status) << "code " << c.code;
    }
}

// Full names carry the ERRORLIB_ prefix and short names drop it; every lookup by text returns 0
// when nothing matches.
TEST(ErrorlibTables, NamesAndMessagesOfCodes)
{
    EXPECT_EQ(take(errorlib_error_code_name(ERRORLIB_NOT_ENOUGH_MEMORY)),
              "ERRORLIB_NOT_ENOUGH_MEMORY");
    EXPECT_EQ(take(errorlib_error_code_short_name(ERRORLIB_SUCCESS)), "SUCCESS");
    EXPECT_EQ(take(errorlib_error_code_message(ERRORLIB_SIGXCPU)), "CPU time limit exceeded");
    EXPECT_EQ(errorlib_error_code_from_name("ERRORLIB_FILE_NOT_FOUND"), ERRORLIB_FILE_NOT_FOUND);
    EXPECT_EQ(errorlib_error_code_from_short_name("FILE_NOT_FOUND"), ERRORLIB_FILE_NOT_FOUND);
    // Short-name lookup is case-sensitive, so the lowercase form finds nothing.
    EXPECT_EQ(errorlib_error_code_from_short_name("file_not_found"), 0);
    // the end of the text is compared with each message
    EXPECT_EQ(errorlib_error_code_from_message("[listlib] error: consistency error"),
              ERRORLIB_CONSISTENCY_ERROR);
    // A bare "error" is not the end of any code's message, so the lookup gives 0.
    EXPECT_EQ(errorlib_error_code_from_message("error"), 0);
    EXPECT_EQ(errorlib_error_code_from_head("exitcode (NOT_ENOUGH_MEMORY)"),
              ERRORLIB_NOT_ENOUGH_MEMORY);
    // A head names its code only inside parentheses; without them the result is 0, and the
    // exit-class head below behaves the same way.
    EXPECT_EQ(errorlib_error_code_from_head("exitcode NOT_ENOUGH_MEMORY"), 0);
    EXPECT_EQ(errorlib_exit_class_from_head("exitclass (RED)"), ERRORLIB_EXIT_CLASS_RED);
    EXPECT_EQ(errorlib_exit_class_from_head("exitclass RED"), 0);
}

// An exit class has three forms: the full name, the short name without ERRORLIB_, and the bare
// word.
TEST(ErrorlibTables, ExitClassForms)
{
    EXPECT_EQ(take(errorlib_exit_class_name(ERRORLIB_EXIT_CLASS_GREEN)),
              "ERRORLIB_EXIT_CLASS_GREEN");
    EXPECT_EQ(take(errorlib_exit_class_short_name(ERRORLIB_EXIT_CLASS_GREEN)), "EXIT_CLASS_GREEN");
    EXPECT_EQ(take(errorlib_exit_class_word(ERRORLIB_EXIT_CLASS_GREEN)), "GREEN");
    // The invalid class has no word of its own, so the full name comes back in its place.
    EXPECT_EQ(take(errorlib_exit_class_word(ERRORLIB_INVALID_EXIT_CLASS)),
              "ERRORLIB_INVALID_EXIT_CLASS");
    EXPECT_EQ(take(errorlib_exit_class_short_name(ERRORLIB_INVALID_EXIT_CLASS)),
              "INVALID_EXIT_CLASS");
    EXPECT_EQ(errorlib_exit_class_from_word("ORANGE"), ERRORLIB_EXIT_CLASS_ORANGE);
    // Word lookup is case-sensitive: "orange" finds no class and gives 0.
    EXPECT_EQ(errorlib_exit_class_from_word("orange"), 0);
    EXPECT_EQ(errorlib_exit_class_from_short_name("EXIT_CLASS_YELLOW"), ERRORLIB_EXIT_CLASS_YELLOW);
    EXPECT_EQ(errorlib_exit_class_from_name("ERRORLIB_EXIT_CLASS_RED"), ERRORLIB_EXIT_CLASS_RED);
}

// In every row a message class passes exactly when it is not above the level; for example, class 3
// passes at level 3 but not at 2, and class 0 passes at level 1.
TEST(ErrorlibTables, LevelFilter)
{
    struct
    {
        int message_class, level;
        bool passes;
    } cases[] = {{3, 2, false}, {3, 3, true}, {1, 1, true},  {0, 1, true}, {7, 6, false},
                 {2, 1, false}, {2, 2, true}, {6, 5, false}, {6, 6, true}};
    // The filter returns an int, so it is reduced to a bool before the comparison.
    for (const auto& c : cases)
        EXPECT_EQ(errorlib_level_passes(c.message_class, c.level) != 0, c.passes)
            << c.message_class << " at level " << c.level;
}

// Heads are matched on their start: "information" reads as the info class, and a leading
// "[errorlib]" library tag is looked past; a null head gives 0.
TEST(ErrorlibTables, HeadsAreReadBackByPrefix)
{
    EXPECT_EQ(errorlib_message_class_from_head("verbose info"),
              ERRORLIB_MESSAGE_CLASS_VERBOSE_INFO);
    EXPECT_EQ(errorlib_message_class_from_head("[errorlib] warning"),
              ERRORLIB_MESSAGE_CLASS_WARNING);
    EXPECT_EQ(errorlib_message_class_from_head("information"), ERRORLIB_MESSAGE_CLASS_INFO);
    // Exit-code heads belong to the special class, and the special-code lookup below tells them
    // apart from log_version heads.
    EXPECT_EQ(errorlib_message_class_from_head("exitcode (SUCCESS)"),
              ERRORLIB_MESSAGE_CLASS_SPECIAL);
    EXPECT_EQ(errorlib_message_class_from_head(nullptr), 0);
    EXPECT_EQ(errorlib_special_code_from_head("exitcode (SUCCESS)"),
              ERRORLIB_SPECIAL_CODE_EXITCODE);
    EXPECT_EQ(errorlib_special_code_from_head("log_version 1"), ERRORLIB_SPECIAL_CODE_LOG_VERSION);
    EXPECT_EQ(errorlib_log_version_from_head("log_version 1"), 1);
    // A log_version head without a number gives version 0.
    EXPECT_EQ(errorlib_log_version_from_head("log_version"), 0);

    // The head for NOLIB is empty, so a head without a bracket reads back as NOLIB; "[]" also
    // gives NOLIB, but a spelled-out "[nolib]" is not recognised and gives 0.
    EXPECT_EQ(take(errorlib_library_head(ERRORLIB_LIB_NOLIB)), "");
    EXPECT_EQ(take(errorlib_library_head(ERRORLIB_LIB_LISTLIB)), "[listlib]");
    EXPECT_EQ(take(errorlib_library_id_short_name(ERRORLIB_LIB_LISTLIB)), "LISTLIB");
    EXPECT_EQ(errorlib_library_id_from_head("warning"), ERRORLIB_LIB_NOLIB);
    EXPECT_EQ(errorlib_library_id_from_head("[listlib] error: consistency error"),
              ERRORLIB_LIB_LISTLIB);
    EXPECT_EQ(errorlib_library_id_from_head("[nolib] warning"), 0);
    EXPECT_EQ(errorlib_library_id_from_head("[]"), ERRORLIB_LIB_NOLIB);
    EXPECT_EQ(errorlib_library_id_from_head(nullptr), 0);
    // Stripping removes the bracketed library and the space after it; a bare bracket leaves an
    // empty text.
    EXPECT_EQ(take(errorlib_strip_library_head("[listlib] error: lookup error")),
              "error: lookup error");
    EXPECT_EQ(take(errorlib_strip_library_head("[listlib]")), "");
    // A mode outside the table still yields a text, one that names the number it got.
    EXPECT_EQ(take(errorlib_startup_message_mode_name(5)), "Illegal startup message mode 5");
}

// A type plus a library builds a head, and parsing that head gives back an equal type and the same
// library.
TEST(ErrorlibTables, MessageTypesBuildAndCompareHeads)
{
    errorlib_message_type* error = errorlib_message_type_create(ERRORLIB_MESSAGE_CLASS_ERROR);
    errorlib_message_type_set_code(error, ERRORLIB_CONSISTENCY_ERROR);
    errorlib_message* message =
        errorlib_library_message_create(nullptr, ERRORLIB_LIB_LISTLIB, error, nullptr, nullptr);
    // The head joins the library tag, the class word and the code's message.
    EXPECT_STREQ(errorlib_message_head(message), "[listlib] error: consistency error");

    // a head without type gives type and library back
    errorlib_message* read = errorlib_message_create(
        nullptr, nullptr, strdup("[listlib] error: consistency error"), nullptr);
    EXPECT_EQ(errorlib_message_library_id(read), ERRORLIB_LIB_LISTLIB);
    EXPECT_TRUE(errorlib_message_type_equal(errorlib_message_get_type(read), error));

    errorlib_message_type* warning = errorlib_message_type_create(ERRORLIB_MESSAGE_CLASS_WARNING);
    errorlib_message_type* other_warning =
        errorlib_message_type_create(ERRORLIB_MESSAGE_CLASS_WARNING);
    errorlib_message_type_set_code(other_warning, 5);
    EXPECT_TRUE(
        errorlib_message_type_equal(warning, other_warning)); // code not compared for warnings
    // A type never equals null, but two nulls count as equal.
    EXPECT_FALSE(errorlib_message_type_equal(warning, nullptr));
    EXPECT_TRUE(errorlib_message_type_equal(nullptr, nullptr));
    EXPECT_EQ(take(errorlib_message_type_head(warning)), "warning");

    errorlib_message_type_free(warning);
    errorlib_message_type_free(other_warning);
    errorlib_message_free(read);
    errorlib_message_free(message);
}

// Adds one text to an empty message in the given layout mode and copies out the null-terminated
// lines array; an absent array gives an empty vector.
std::vector<std::string> lines_of(int layout_mode, const char* text)
{
    errorlib_message* message = errorlib_message_create_empty();
    va_list none{};
    // a format without conversions never reads its value list
    errorlib_message_add_text(message, layout_mode, text, none);
    std::vector<std::string> lines;
    // The array stays null when nothing was added, as continuous mode shows for an empty text.
    if (message->lines)
        for (char** line = message->lines; *line; ++line)
            lines.push_back(*line);
    errorlib_message_free(message);
    return lines;
}

// Each line carries a literal backslash-n marker in place of its newline. Condensed mode drops
// empty lines, message mode keeps them, and continuous mode leaves the final line without a marker
// unless the text ended in a newline. An empty text gives one bare marker, except in continuous
// mode, which gives no line at all. In continuous mode a line that itself ends in a backslash, or
// in backslash-n, gets one more backslash.
TEST(ErrorlibTables, TextsAreCutIntoLinesByLayoutMode)
{
    using Lines = std::vector<std::string>;
    const int condensed = ERRORLIB_LAYOUT_MODE_MESSAGE_CONDENSED,
              message = ERRORLIB_LAYOUT_MODE_MESSAGE, continuous = ERRORLIB_LAYOUT_MODE_CONTINUOUS;
    struct
    {
        int mode;
        const char* text;
        Lines lines;
    } cases[] = {
        {condensed, "a\nb", {"a\\n", "b\\n"}},
        {message, "a\nb", {"a\\n", "b\\n"}},
        {continuous, "a\nb", {"a\\n", "b"}},
        {condensed, "a\n\n\nb", {"a\\n", "b\\n"}},
        {message, "a\n\n\nb", {"a\\n", "\\n", "\\n", "b\\n"}},
        {condensed, "a\n", {"a\\n"}},
        {message, "a\n", {"a\\n"}},
        {continuous, "a\n", {"a\\n"}},
        {condensed, "", {"\\n"}},
        {message, "", {"\\n"}},
        {continuous, "", {}},
        {condensed, "a\n\n", {"a\\n"}},
        {continuous, "x\\", {"x\\\\"}},
        {continuous, "x\\n", {"x\\n\\"}},
        {message, "x\\", {"x\\\\n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines_of(c.mode, c.text), c.lines) << "mode " << c.mode << " text " << c.text;
}

TEST(ErrorlibTables, LongTextIsCutAtTheBuffer)
{
    // 20000 characters are far more than fit; the result stays a single line.
    std::string text(20000, 'x');
    auto lines = lines_of(ERRORLIB_LAYOUT_MODE_MESSAGE, text.c_str());
    ASSERT_EQ(lines.size(), 1u);
    // Only the first 15999 characters survive, followed by the marker.
    EXPECT_EQ(lines[0], std::string(15999, 'x') + "\\n");
}

// Resolving turns a marker into a newline, joins a line that has no marker to the next one, and
// drops a trailing backslash, so "a\n", "b" and "c\" give "a\nbc".
TEST(ErrorlibTables, MessageTextResolvesMarkers)
{
    errorlib_message* message = errorlib_message_create_empty();
    errorlib_message_add_line(message, strdup("a\\n"));
    errorlib_message_add_line(message, strdup("b"));
    errorlib_message_add_line(message, strdup("c\\"));
    EXPECT_EQ(take(errorlib_message_text(message)), "a\nbc");
    // After marking, each line comes back exactly as stored, followed by a real newline.
    errorlib_message_mark_lines(message);
    EXPECT_EQ(take(errorlib_message_text(message)), "a\\n\nb\nc\\\n");
    errorlib_message_free(message);
    errorlib_message* empty = errorlib_message_create_empty();
    // A message without lines has no text and gives null rather than an empty string.
    EXPECT_EQ(errorlib_message_text(empty), nullptr);
    errorlib_message_free(empty);
}

// Builds one configuration line for a tool, a code and an exit class; the test frees these only
// through errorlib_exit_configuration_free.
errorlib_exit_config_record* record(const char* tool, int code, int exit_class)
{
    errorlib_exit_config_record* r = errorlib_exit_config_record_create();
    r->tool_name = strdup(tool);
    r->error_code = code;
    r->exit_class = exit_class;
    return r;
}

// Lookup takes the first matching line from the front, which is the last one pushed. So for
// FILE_NOT_FOUND, prog's later GREEN line wins over its earlier RED line and gives status 0. A
// caller named prog.exe picks up prog's line, but the prog.exe line for PARSE_ERROR does not serve
// prog, which therefore falls back to the row value -5.
TEST(ErrorlibTables, ExitConfigurationLookupAndKeepTool)
{
    errorlib_exit_configuration* configuration = errorlib_exit_configuration_create();
    // pushed in file order: the later line of the file comes first
    errorlib_exit_configuration_push(
        configuration, record("prog", ERRORLIB_FILE_NOT_FOUND, ERRORLIB_EXIT_CLASS_RED));
    errorlib_exit_configuration_push(
        configuration, record("other", ERRORLIB_FILE_NOT_FOUND, ERRORLIB_EXIT_CLASS_GREEN));
    errorlib_exit_configuration_push(
        configuration, record("prog.exe", ERRORLIB_PARSE_ERROR, ERRORLIB_EXIT_CLASS_GREEN));
    errorlib_exit_configuration_push(
        configuration, record("prog", ERRORLIB_FILE_NOT_FOUND, ERRORLIB_EXIT_CLASS_GREEN));
    errorlib_exit_configuration_push(configuration,
                                     record("prog", ERRORLIB_SIGSEGV, ERRORLIB_EXIT_CLASS_YELLOW));

    EXPECT_EQ(errorlib_exit_status(ERRORLIB_FILE_NOT_FOUND, "prog", configuration), 0);
    EXPECT_EQ(errorlib_exit_status(ERRORLIB_FILE_NOT_FOUND, "prog.exe", configuration), 0);
    EXPECT_EQ(errorlib_exit_status(ERRORLIB_PARSE_ERROR, "prog", configuration), -5);
    EXPECT_EQ(errorlib_exit_class_is_orange(ERRORLIB_PARSE_ERROR, "prog", configuration), 0);
    EXPECT_EQ(errorlib_effective_exit_class(ERRORLIB_SIGSEGV, "prog", configuration),
              ERRORLIB_EXIT_CLASS_YELLOW);
    // An unconfigured pair reports class 0, and for the same reason it is not orange either.
    EXPECT_EQ(errorlib_configured_exit_class(ERRORLIB_PARSE_ERROR, "prog", configuration), 0);
    // The last line is the first one pushed, the RED line for prog.
    EXPECT_EQ(errorlib_exit_configuration_last(configuration)->exit_class, ERRORLIB_EXIT_CLASS_RED);

    // keeping "prog" drops "other" and "prog.exe" but keeps both lines for FILE_NOT_FOUND in order
    errorlib_exit_configuration_keep_tool(configuration, "prog");
    std::vector<std::string> kept;
    for (errorlib_exit_config_record* r = errorlib_exit_configuration_first(configuration); r;
         r = r->next)
        kept.push_back(std::string(r->tool_name) + "/" + std::to_string(r->error_code) + "/" +
                       std::to_string(r->exit_class));
    // Three prog lines remain, newest first, and the two FILE_NOT_FOUND lines keep their relative
    // order.
    EXPECT_EQ(kept, (std::vector<std::string>{"prog/35/2", "prog/5/1", "prog/5/4"}));

    // No line belongs to this tool, so every line is dropped and the configuration is left empty.
    errorlib_exit_configuration_keep_tool(configuration, "nobody");
    EXPECT_EQ(errorlib_exit_configuration_first(configuration), nullptr);
    errorlib_exit_configuration_free(configuration);
    // Freeing a null configuration is accepted and does nothing.
    errorlib_exit_configuration_free(nullptr);
}

} // namespace
