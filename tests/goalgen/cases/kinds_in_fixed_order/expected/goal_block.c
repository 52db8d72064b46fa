

/* ---------------------------------- */
/* Declaration of new goal variables. */
/* ---------------------------------- */

QEV_UINT32 QEV_G3 = 0;
QEV_UINT32 QEV_G4 = 0;
QEV_UINT32 QEV_G5 = 0;
QEV_UINT32 QEV_G6 = 0;
QEV_UINT32 QEV_G7 = 0;
QEV_UINT32 QEV_G8 = 0;
QEV_UINT32 QEV_G9 = 0;

extern void dump_goal(const char*, const char*, unsigned int, int);
void eval_unit(int tcase_number) {
  dump_goal("coverage.txt", "QEV_dummyG0", 0, tcase_number);
  /* Each check sets its goal to 1 and clears its property. If o3.prop1 and o3.prop2 are set on
     entry, QEV_G3 takes prop1, which leaves QEV_G4 and QEV_G9 at 0 in that call, and QEV_G5 takes
     prop2. */
  if (o3.prop1) {QEV_G3 = 1; o3.prop1 = 0;}
  if (o3.prop1) {QEV_G4 = 1; o3.prop1 = 0;}
  if (o3.prop2) {QEV_G5 = 1; o3.prop2 = 0;}
  if (o3.prop3) {QEV_G6 = 1; o3.prop3 = 0;}
  if (o3.prop4) {QEV_G7 = 1; o3.prop4 = 0;}
  if (o3.prop5) {QEV_G8 = 1; o3.prop5 = 0;}
  if (o3.prop1) {QEV_G9 = 1; o3.prop1 = 0;}

  /* Dumps follow the declaration order, QEV_G3 to QEV_G9. A goal still at 0 writes no line, so the
     example above dumps only QEV_G3 and QEV_G5, each with count 1, and resets both. */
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
}

