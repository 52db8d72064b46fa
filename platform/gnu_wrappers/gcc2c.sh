#!/bin/sh
# Turns the C macro table that make_predef_macro_table left in a folder into the table of a
# strict ISO C compilation: macros outside the reserved name space (linux, unix, ...) are
# dropped and __STRICT_ANSI__ is defined.
#   gcc2c.sh <macro-table folder>
# annotool reads this file into a running /bin/sh with "."; a shell such as dash hands no
# arguments to a file read that way, so the folder is then taken from the shell's own command
# string. Ends with status 1 when there is no table to convert.

strict_folder=
if [ $# -gt 0 ]; then
    strict_folder=$1
elif [ -r "/proc/$$/cmdline" ]; then
    strict_cmd=$(tr '\000' '\n' < "/proc/$$/cmdline" | sed -n '3p')
    case "$strict_cmd" in
        *"gcc2c.sh' "*)
            strict_rest=${strict_cmd#*gcc2c.sh\' }
            strict_rest=${strict_rest%)}
            eval "set -- $strict_rest"
            strict_folder=$1
            ;;
    esac
fi
strict_table=${strict_folder%/}/predef_macros_c.txt
if [ -z "$strict_folder" ] || [ ! -f "$strict_table" ]; then
    echo "gcc2c.sh: no macro table predef_macros_c.txt in '$strict_folder'" >&2
    exit 1
fi
{
    grep '^_' "$strict_table" | grep -v '^__STRICT_ANSI__\( \|$\)'
    echo "__STRICT_ANSI__ 1"
} | LC_ALL=C sort > "$strict_table.tmp" && mv -f "$strict_table.tmp" "$strict_table" || exit 1
exit 0
