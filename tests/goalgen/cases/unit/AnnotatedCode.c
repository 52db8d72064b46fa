/* unit.c as the instrumenter leaves it: observers set where a goal is reached. */
typedef unsigned int QEV_UINT32;
struct qev_observer { int prop1, prop2, prop3, prop4, prop5; };
struct qev_observer obs1, obs2, obs3, obs4, obs5, obs7, obs8, obs9, obs9b, obs10;

int limit = 7;

int step(int x)
{
  obs1.prop1 = 1;
  if (x < limit) obs5.prop2 = 1; else obs5.prop3 = 1;
  obs2.prop1 += 3;
  if (x != 0) { obs9b.prop1 = 1; return 10 / x; }
  return 0;
}

void init(void)
{
  obs9.prop1 = 1;
}
