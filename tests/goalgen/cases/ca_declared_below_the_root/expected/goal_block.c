

/* ---------------------------------- */
/* Declaration of new goal variables. */
/* ---------------------------------- */


extern void dump_goal(const char*, const char*, unsigned int, int);
/* Expected block with no goal variables declared: only the dummy goal's dump remains, written with
   count 0 for each test case. */
void eval_unit(int tcase_number) {
  dump_goal("coverage.txt", "QEV_dummyG0", 0, tcase_number);

}

