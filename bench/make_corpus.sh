#!/bin/sh
# Writes the generated C corpus that bench/compare and bench/merge measure: UNITS units unit<N>.c
# with 18 functions of if/else-if/for/switch/while and a driver u<N>_run(test case) (every sixth
# function is never called), the test application that runs them, and the annotation options of
# the annotated build.
#
#   bench/make_corpus.sh <units> <test cases> <source folder> <test application .c> <options .xml>
set -eu
units=$1
testcases=$2
sources=$3
application=$4
annotation=$5
mkdir -p "$sources"

n=1
while [ "$n" -le "$units" ]; do
    awk -v u="$n" 'BEGIN {
        printf "/* Generated unit %d of the comparison corpus. */\n", u
        printf "int u%d_sink;\n\n", u
        for (k = 0; k < 18; k++) {
            printf "int u%d_f%d(int a, int b)\n{\n    int r = a;\n    int i;\n", u, k
            printf "    if (a > %d) {\n        r = r + b;\n", k % 17
            printf "    } else if (a < -%d) {\n        r = r - b;\n    } else {\n        r = r * 2;\n    }\n", k % 13
            printf "    for (i = 0; i < (b & 3); i++) {\n        r = r + i;\n    }\n"
            printf "    switch ((a + b + %d) & 3) {\n", k
            printf "    case 0:\n        r = r + 1;\n        break;\n"
            printf "    case 1:\n        r = r - 1;\n        break;\n"
            printf "    default:\n        r = r ^ %d;\n        break;\n    }\n", k + 5
            printf "    while (r > 1000) {\n        r = r / 3;\n    }\n    return r;\n}\n\n"
        }
        printf "void u%d_run(int tc)\n{\n    int acc = 0;\n", u
        for (k = 0; k < 18; k++) {
            if (k % 6 == 5) continue
            printf "    acc += u%d_f%d((tc * %d + %d) %% 61 - 30, tc + %d);\n", u, k, 7 + k % 5, (u * 3 + k * 11) % 61, k
        }
        printf "    u%d_sink = acc;\n}\n", u
    }' >"$sources/unit$n.c"
    n=$((n + 1))
done

# The test application: TESTCASES test cases, each running every unit; the annotated build asks
# every unit for its goals after each test case. `tests [offset]` feeds test case k the input
# offset + k (default 0), so that runs with different offsets cover different branches.
{
    echo '#include <stdio.h>'
    echo '#include <stdlib.h>'
    n=1
    while [ "$n" -le "$units" ]; do
        echo "void u${n}_run(int tc);"
        echo "void unit${n}_evaluate(int tcase_number);"
        n=$((n + 1))
    done
    cat <<'EOF'
static FILE* dump;

/* Appends "<goal variable> <count> <test case>" to the coverage dump, kept open for the run. */
void zoc_goal_dumptofile(const char* file, const char* goal, unsigned int count, int tcase_number)
{
    if (dump == NULL && (dump = fopen(file, "a")) == NULL) {
        perror(file);
        exit(2);
    }
    if (fprintf(dump, "%s %u %d\n", goal, count, tcase_number) < 0) {
        perror(file);
        exit(2);
    }
}

static void run_all(int tc)
{
EOF
    n=1
    while [ "$n" -le "$units" ]; do
        echo "    u${n}_run(tc);"
        n=$((n + 1))
    done
    echo '}'
    echo
    echo '#ifndef GCC_COVERAGE'
    echo 'static void evaluate_all(int tc)'
    echo '{'
    n=1
    while [ "$n" -le "$units" ]; do
        echo "    unit${n}_evaluate(tc);"
        n=$((n + 1))
    done
    echo '}'
    echo '#endif'
    cat <<EOF

int main(int argc, char** argv)
{
    int tc;
    int offset = argc > 1 ? atoi(argv[1]) : 0;
    FILE* mapping = fopen("zocinfo.txt", "w");
    if (mapping == NULL) {
        perror("zocinfo.txt");
        return 2;
    }
    remove("coverage.txt");
    for (tc = 1; tc <= $testcases; tc++) {
        fprintf(mapping, "TESTCASE case%d %d\n", offset + tc, tc);
        run_all(offset + tc);
#ifndef GCC_COVERAGE
        evaluate_all(tc);
#endif
    }
    if (fclose(mapping) != 0 || (dump != NULL && fclose(dump) != 0)) {
        perror("coverage dump");
        return 2;
    }
    return 0;
}
EOF
} >"$application"

{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<CodeAnnotation>'
    echo '  <Localization name="ENU"/>'
    echo '  <Environment name="Linux"/>'
    echo '  <od_dump_function name="zoc_goal_dumptofile"/>'
    echo '  <InfoFile fullpath="$CONFIGDIR"/>'
    echo '  <MetaInfos>'
    echo '    <PlatformInfo userName="bench" machineName="localhost" osVersion="Linux"'
    echo '                  zelvaneVersion="bench" odVersion="bench"/>'
    echo '    <ProjectInfo name="compare"/>'
    echo '    <ComponentInfo qualifiedZelvaneName="compare/corpus"/>'
    echo '    <ConfiguratioInfo qualifiedZelvaneName="compare/corpus/host"/>'
    echo '    <EnvironmentInfo name="Linux"/>'
    echo '    <TestPackage qualifiedZelvaneName="compare/tests"/>'
    echo '    <TestContext qualifiedZelvaneName="compare/tests/host"/>'
    echo '  </MetaInfos>'
    echo '  <FileList>'
    n=1
    while [ "$n" -le "$units" ]; do
        echo "    <File relative_path=\"src\" tu_name=\"unit$n.c\" annotate=\"yes\" translation_unit=\"yes\" tu_eval_function=\"unit${n}_evaluate\" language=\"C\"/>"
        n=$((n + 1))
    done
    echo '  </FileList>'
    echo '</CodeAnnotation>'
} >"$annotation"
