// goalgen: numbers the coverage goals of one translation unit and writes the goal code.
#include "errorlib.h"
#include "goal_definition.h"

int main(int argc, char **argv)
{
  errorlib_init(argc, argv);
  gd_generate(argc, argv);
  errorlib_exit(ERRORLIB_SUCCESS);
}
