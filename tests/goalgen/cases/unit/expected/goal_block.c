

/* ---------------------------------- */
/* Declaration of new goal variables. */
/* ---------------------------------- */

QEV_UINT32 QEV_G1 = 0;
/* Each goal starts at zero, and a value above zero means it was reached since the last report, so
   an unreached goal writes no line. */
QEV_UINT32 QEV_G2 = 0;
QEV_UINT32 QEV_G3 = 0;
QEV_UINT32 QEV_G4 = 0;
QEV_UINT32 QEV_G5 = 0;
QEV_UINT32 QEV_G6 = 0;
QEV_UINT32 QEV_G7 = 0;
QEV_UINT32 QEV_G8 = 0;
QEV_UINT32 QEV_G9 = 0;
QEV_UINT32 QEV_G10 = 0;
QEV_UINT32 QEV_G11 = 0;
QEV_UINT32 QEV_G12 = 0;
QEV_UINT32 QEV_G13 = 0;
QEV_UINT32 QEV_G14 = 0;
QEV_UINT32 QEV_G15 = 0;
/* QEV_G16 is the last variable, and the run's info file names 17, one past it. */
QEV_UINT32 QEV_G16 = 0;

/* The harness defines this: it appends one line per call to the named file, with the goal name,
   count and test case number. */
extern void dump_goal(const char*, const char*, unsigned int, int);
void eval_unit(int tcase_number) {
  /* Written with count 0 on every call, so each call leaves at least one line even when nothing
     was reached. */
  dump_goal("coverage.txt", "QEV_dummyG0", 0, tcase_number);
  /* QEV_G1 takes the observer's value rather than 1. */
  if (obs10.prop1) {QEV_G1 = obs10.prop1; obs10.prop1 = 0;}
  /* Clearing each observer after reading it means a hit is taken once, and anything set between
     calls is picked up by the next call. */
  if (obs5.prop1) {QEV_G2 = 1; obs5.prop1 = 0;}
  if (obs5.prop2) {QEV_G3 = 1; obs5.prop2 = 0;}
  if (obs5.prop3) {QEV_G4 = 1; obs5.prop3 = 0;}
  if (obs5.prop4) {QEV_G5 = 1; obs5.prop4 = 0;}
  if (obs5.prop5) {QEV_G6 = 1; obs5.prop5 = 0;}
  if (obs9b.prop1) {QEV_G7 = 1; obs9b.prop1 = 0;}
  if (obs7.prop1) {QEV_G8 = 1; obs7.prop1 = 0;}
  if (obs7.prop2) {QEV_G9 = 1; obs7.prop2 = 0;}
  if (obs3.prop1) {QEV_G10 = 1; obs3.prop1 = 0;}
  if (obs3.prop2) {QEV_G11 = 1; obs3.prop2 = 0;}
  if (obs4.prop1) {QEV_G12 = 1; obs4.prop1 = 0;}
  if (obs4.prop2) {QEV_G13 = 1; obs4.prop2 = 0;}
  /* A count: step(3) adds 3 to obs2.prop1, so QEV_G14 is reported as 3. */
  if (obs2.prop1) {QEV_G14 = obs2.prop1; obs2.prop1 = 0;}
  if (obs1.prop1) {QEV_G15 = 1; obs1.prop1 = 0;}
  /* obs9 feeds QEV_G7 just as obs9b does, so both occurrences report as one goal; after step(3)
     and init() both are set and G7 is still 1. */
  if (obs9.prop1) {QEV_G7 = 1; obs9.prop1 = 0;}
  if (obs8.prop1) {QEV_G16 = 1; obs8.prop1 = 0;}

  /* Second pass: report each reached goal, then reset it. After step(3) and init(), eval_unit(1)
     writes QEV_G3, QEV_G7, QEV_G14 with 3, and QEV_G15; eval_unit(2) right after writes only the
     dummy line. */
  if (QEV_G1 > 0) {
    dump_goal("coverage.txt", "QEV_G1", QEV_G1, tcase_number); QEV_G1 = 0; }
  if (QEV_G2 > 0) {
    dump_goal("coverage.txt", "QEV_G2", QEV_G2, tcase_number); QEV_G2 = 0; }
  if (QEV_G3 > 0) {
    dump_goal("coverage.txt", "QEV_G3", QEV_G3, tcase_number); QEV_G3 = 0; }
  if (QEV_G4 > 0) {
    dump_goal("coverage.txt", "QEV_G4", QEV_G4, tcase_number); QEV_G4 = 0; }
  if (QEV_G5 > 0) {
    dump_goal("coverage.txt", "QEV_G5", QEV_G5, tcase_number); QEV_G5 = 0; }
  if (QEV_G6 > 0) {
    dump_goal("coverage.txt", "QEV_G6", QEV_G6, tcase_number); QEV_G6 = 0; }
  if (QEV_G7 > 0) {
    dump_goal("coverage.txt", "QEV_G7", QEV_G7, tcase_number); QEV_G7 = 0; }
  if (QEV_G8 > 0) {
    dump_goal("coverage.txt", "QEV_G8", QEV_G8, tcase_number); QEV_G8 = 0; }
  if (QEV_G9 > 0) {
    dump_goal("coverage.txt", "QEV_G9", QEV_G9, tcase_number); QEV_G9 = 0; }
  if (QEV_G10 > 0) {
    dump_goal("coverage.txt", "QEV_G10", QEV_G10, tcase_number); QEV_G10 = 0; }
  if (QEV_G11 > 0) {
    dump_goal("coverage.txt", "QEV_G11", QEV_G11, tcase_number); QEV_G11 = 0; }
  if (QEV_G12 > 0) {
    dump_goal("coverage.txt", "QEV_G12", QEV_G12, tcase_number); QEV_G12 = 0; }
  if (QEV_G13 > 0) {
    dump_goal("coverage.txt", "QEV_G13", QEV_G13, tcase_number); QEV_G13 = 0; }
  if (QEV_G14 > 0) {
    dump_goal("coverage.txt", "QEV_G14", QEV_G14, tcase_number); QEV_G14 = 0; }
  if (QEV_G15 > 0) {
    dump_goal("coverage.txt", "QEV_G15", QEV_G15, tcase_number); QEV_G15 = 0; }
  if (QEV_G16 > 0) {
    dump_goal("coverage.txt", "QEV_G16", QEV_G16, tcase_number); QEV_G16 = 0; }
}

