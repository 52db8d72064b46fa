/* Grammar of the exit configuration file: "tool , ERROR_CODE => CLASS ;" records. */
%define api.prefix {errorlib_exit_configuration_}

%code requires {
#include "errorlib_internal.h"
}

%code provides {
/* Shared with the scanner and the loader. */
extern const char *errorlib_exit_config_file_path;
extern errorlib_exit_configuration *errorlib_exit_config_result;
extern char *errorlib_exit_config_error_text;
int errorlib_exit_config_line(void);
const char *errorlib_exit_config_token_text(void);
void errorlib_exit_configuration_error(const char *reason);
}

%code {
#include "errorlib_internal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

const char *errorlib_exit_config_file_path = nullptr;
errorlib_exit_configuration *errorlib_exit_config_result = nullptr;
char *errorlib_exit_config_error_text = nullptr;

namespace {

const char *path_for_messages(void)
{
    return errorlib_exit_config_file_path ? errorlib_exit_config_file_path : "";
}

/* The kept text of the token at which the last syntax error was found; "" when there is none. */
const char *kept_text(void)
{
    return errorlib_exit_config_error_text ? errorlib_exit_config_error_text : "";
}

void drop_kept_text(void)
{
    free(errorlib_exit_config_error_text);
    errorlib_exit_config_error_text = nullptr;
}

void warn(const char *format, const char *argument)
{
    errorlib_library_warning_printf(ERRORLIB_LIB_ERRORLIB, format, path_for_messages(), errorlib_exit_config_line(),
                                    argument);
}

char *upper_copy(const char *text)
{
    char *copy = errorlib_xstrdup(text);
    for (char *c = copy; *c; ++c) *c = (char)toupper((unsigned char)*c);
    return copy;
}

int error_code_of(const char *identifier)
{
    char *upper = upper_copy(identifier);
    int code = 0;
    if (strncmp(upper, "ERRORLIB_", 9) == 0) code = errorlib_error_code_from_name(upper);
    if (code == 0) code = errorlib_error_code_from_short_name(upper);
    free(upper);
    if (code == 0)
        errorlib_library_verbose_info_printf(ERRORLIB_LIB_ERRORLIB,
                                             "[errorlib] (while parsing exit configuration file)\n%s:%d: \"%s\" is "
                                             "no valid error code.\nThe configuration is ignored.\n",
                                             path_for_messages(), errorlib_exit_config_line(), identifier);
    return code;
}

const char w6[] = "(while parsing exit configuration file)\n%s:%d: \"%s\" is no valid exit class.\n"
                  "The configuration is ignored.\n";

int exit_class_of(const char *identifier)
{
    char *upper = upper_copy(identifier);
    int exit_class = errorlib_exit_class_from_word(upper);
    free(upper);
    if (exit_class == 0) warn(w6, identifier);
    return exit_class;
}

} // namespace

int errorlib_exit_configuration_lex(void);
}

%union {
    char *text;
    int value;
    errorlib_exit_config_record *record;
    errorlib_exit_configuration *list;
}

%token MAPS_TO_STRING_T COMMA_STRING_T SEMICOLON_STRING_T ERROR_T
%token <text> IDENTIFIER_T
%type <text> toolname
%type <value> error_code exit_class
%type <record> configuration
%type <list> configuration_sequence

%destructor { free($$); } <text>
%destructor { errorlib_exit_config_record_free($$); } <record>

%%

file
    : configuration_sequence
    ;

configuration_sequence
    : %empty
        {
            $$ = errorlib_exit_configuration_create();
            errorlib_exit_config_result = $$;
        }
    | configuration_sequence configuration
        {
            $$ = $1;
            if ($2 != nullptr && $2->tool_name != nullptr && $2->error_code != 0 && $2->exit_class != 0)
                errorlib_exit_configuration_push($$, $2);
            else
                errorlib_exit_config_record_free($2);
        }
    | configuration_sequence error
        {
            $$ = $1;
            warn("(while parsing exit configuration file)\n%s:%d: Unexpected end of file.\n", nullptr);
            drop_kept_text();
        }
    ;

configuration
    : toolname COMMA_STRING_T error_code MAPS_TO_STRING_T exit_class SEMICOLON_STRING_T
        {
            $$ = errorlib_exit_config_record_create();
            $$->tool_name = $1;
            $$->error_code = $3;
            $$->exit_class = $5;
        }
    | error SEMICOLON_STRING_T
        {
            warn("(while parsing exit configuration file)\n%s:%d: \"%s\" is no valid toolname.\n"
                 "The configuration is ignored.\n", kept_text());
            drop_kept_text();
            $$ = nullptr;
        }
    | toolname error SEMICOLON_STRING_T
        {
            warn("(while parsing exit configuration file)\n%s:%d: Separator ',' behind toolname \"%s\" is missing.\n"
                 "The configuration is ignored.\n", $1);
            free($1);
            drop_kept_text();
            $$ = nullptr;
        }
    | toolname COMMA_STRING_T error SEMICOLON_STRING_T
        {
            warn("(while parsing exit configuration file)\n%s:%d: \"%s\" is no valid error code.\n"
                 "The configuration is ignored.\n", kept_text());
            free($1);
            drop_kept_text();
            $$ = nullptr;
        }
    | toolname COMMA_STRING_T error_code error SEMICOLON_STRING_T
        {
            warn("(while parsing exit configuration file)\n%s:%d: Separator '=>' behind error code is missing.\n"
                 "The configuration is ignored.\n", nullptr);
            free($1);
            drop_kept_text();
            $$ = nullptr;
        }
    | toolname COMMA_STRING_T error_code MAPS_TO_STRING_T error SEMICOLON_STRING_T
        {
            warn(w6, kept_text());
            free($1);
            drop_kept_text();
            $$ = nullptr;
        }
    | toolname COMMA_STRING_T error_code MAPS_TO_STRING_T exit_class error SEMICOLON_STRING_T
        {
            warn("(while parsing exit configuration file)\n%s:%d: Separator ';' behind exit class is missing.\n"
                 "The configuration is ignored.\n", nullptr);
            free($1);
            drop_kept_text();
            $$ = nullptr;
        }
    ;

toolname
    : IDENTIFIER_T { $$ = $1; }
    ;

error_code
    : IDENTIFIER_T { $$ = error_code_of($1); free($1); }
    ;

exit_class
    : IDENTIFIER_T { $$ = exit_class_of($1); free($1); }
    ;

%%

void errorlib_exit_configuration_error(const char *)
{
    /* only the offending token is kept; the rule that recovers gives the message */
    free(errorlib_exit_config_error_text);
    errorlib_exit_config_error_text = errorlib_xstrdup(errorlib_exit_config_token_text());
}

int errorlib_parse_exit_configuration(void) { return errorlib_exit_configuration_parse(); }
