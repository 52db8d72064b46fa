// goalgen: numbers the coverage goals of one translation unit and writes the goal code.
#include "errorlib.h"

#include <cstdio>

namespace {

const int expected_argc = 11; // program path and ten arguments

// Prints the argument count and the usage line, then leaves with a malformed-argument error.
void check_argument_count(int argc, char **argv)
{
    if (argc == expected_argc) return;
    printf("argc: %d, index: %d\n", argc, 1);
    printf("usage: %s [options] <I:CodeAnnotation.xml> <I:ModelAnalysis.xml> <I:AnnoCCode.c> "
           "<I:NumberOfFirstGoal> <I:NameOfEvaluateFunction> <I:CoverageDumpDataFunction> "
           "<I:CoverageDumpDataFile> <O:InfoFileName.txt> <O:InitAnaDB.xml> <O:GoalCCode.c>\n",
           argc > 0 && argv[0] ? argv[0] : "");
    printf("\n");
    errorlib_exit(ERRORLIB_ARGUMENT_MALFORMED);
}

} // namespace

int main(int argc, char **argv)
{
    errorlib_init(argc, argv);
    check_argument_count(argc, argv);
    errorlib_exit_printf(ERRORLIB_NOT_SUPPORTED, "goal definition is not available yet\n");
}
