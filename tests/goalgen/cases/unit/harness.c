/* The test application: runs two test cases and provides the target's dump function. */
#include <stdio.h>

int step(int x);
void init(void);
void eval_unit(int tcase_number);

void dump_goal(const char *file, const char *name, unsigned int count, int tcase_number)
{
  FILE *dump = fopen(file, "a");
  if (!dump) return;
  fprintf(dump, "%s %u %d\n", name, count, tcase_number);
  fclose(dump);
}

int main(void)
{
  step(3);
  init();
  eval_unit(1);
  eval_unit(2);
  return 0;
}
