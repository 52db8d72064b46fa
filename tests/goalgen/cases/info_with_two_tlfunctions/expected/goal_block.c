

/* ---------------------------------- */
/* Declaration of new goal variables. */
/* ---------------------------------- */

QEV_UINT32 QEV_G1 = 0;

extern void dump_goal(const char*, const char*, unsigned int, int);
void eval_unit(int tcase_number) {
  dump_goal("coverage.txt", "QEV_dummyG0", 0, tcase_number);
  /* All three checks test o3.prop1 and set QEV_G1, and each clears the property, so in one call
     only the first of them can fire. */
  if (o3.prop1) {QEV_G1 = 1; o3.prop1 = 0;}
  if (o3.prop1) {QEV_G1 = 1; o3.prop1 = 0;}
  if (o3.prop1) {QEV_G1 = 1; o3.prop1 = 0;}

  /* A goal is dumped only when it was hit; it is then reset to 0 so that the next test case counts
     afresh. */
  if (QEV_G1 > 0) {
    dump_goal("coverage.txt", "QEV_G1", QEV_G1, tcase_number); QEV_G1 = 0; }
}

