/* Test application of the tank example. It runs named test cases against the annotated units,
   writes the test-case mapping and, after each test case, has every unit report the goals it
   reached through the dump function that the goal code calls. Run it in the base folder: the
   goal code names the coverage dump relative to the working folder. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "control.h"
#include "filter.h"
#include "monitor.h"

#define COVERAGE_DUMP "coverage.txt"
#define TESTCASE_MAPPING "zocinfo.txt"

/* The evaluation functions that the annotation appends to the units. */
void filter_evaluate(int tcase_number);
void control_evaluate(int tcase_number);
void monitor_evaluate(int tcase_number);

/* Appends "<goal variable> <count> <test case>" to the coverage dump. A dump that cannot be
   written ends the run: a report from a partial dump would show goals as unreached. */
void zoc_goal_dumptofile(const char* file, const char* goal, unsigned int count, int tcase_number)
{
    FILE* dump = fopen(file, "a");
    if (dump == NULL || fprintf(dump, "%s %u %d\n", goal, count, tcase_number) < 0 ||
        fclose(dump) != 0) {
        perror(file);
        exit(2);
    }
}

static int failed_checks;

static void check(int ok, const char* what)
{
    if (!ok) {
        printf("    check failed: %s\n", what);
        failed_checks++;
    }
}

/* One cycle of the tank: filter the raw sample, check it, drive the valve. */
static int cycle(int raw, int demand, int* status)
{
    int level = filter_step(raw);
    *status = monitor_check(level);
    return control_step(level, demand, *status);
}

static void fill_tank(void)
{
    static const int raw[] = {100, 300, 500, 700, 900, 900, 900};
    static const int valve[] = {1, 1, 1, 1, 1, 1, 0};
    int i;
    int status;
    for (i = 0; i < 7; i++) {
        check(cycle(raw[i], 1, &status) == valve[i], "valve follows the level");
        check(status == MONITOR_OK, "a steady rise is plausible");
    }
    check(control_state() == CONTROL_IDLE, "idle once the high level is reached");
}

static void no_demand(void)
{
    int i;
    int status;
    for (i = 0; i < 3; i++) {
        check(cycle(200, 0, &status) == 0, "valve stays shut without demand");
    }
    check(control_state() == CONTROL_IDLE, "stays idle");
}

static void sensor_spike(void)
{
    static const int raw[] = {200, 200, 2000, 200};
    static const int expected[] = {MONITOR_OK, MONITOR_OK, MONITOR_SUSPECT, MONITOR_OK};
    int i;
    int status;
    for (i = 0; i < 4; i++) {
        check(cycle(raw[i], 0, &status) == 0, "valve stays shut without demand");
        check(status == expected[i], "one spike is suspect, not a fault");
    }
    check(control_state() == CONTROL_IDLE, "a single spike does not stop the control");
}

struct test_case {
    const char* name;
    void (*run)(void);
};

static const struct test_case test_cases[] = {
    {"fill_tank", fill_tank},
    {"no_demand", no_demand},
    {"sensor_spike", sensor_spike},
};

/* TANK_TEST_CASES, a list of test-case names separated by blanks or commas, runs only those (a
   test package of its own, for merged reports); unset, every test case runs. */
static int is_selected(const char* name)
{
    const char* list = getenv("TANK_TEST_CASES");
    const size_t length = strlen(name);
    const char* at;
    if (list == NULL) {
        return 1;
    }
    for (at = strstr(list, name); at != NULL; at = strstr(at + 1, name)) {
        const int starts = at == list || at[-1] == ' ' || at[-1] == ',';
        const int ends = at[length] == '\0' || at[length] == ' ' || at[length] == ',';
        if (starts && ends) {
            return 1;
        }
    }
    return 0;
}

int main(void)
{
    const int count = (int)(sizeof test_cases / sizeof test_cases[0]);
    int total = 0;
    int failed_cases = 0;
    int i;
    FILE* mapping = fopen(TESTCASE_MAPPING, "w");
    if (mapping == NULL) {
        perror(TESTCASE_MAPPING);
        return 2;
    }
    /* the dump function appends: start from an empty dump */
    remove(COVERAGE_DUMP);

    for (i = 0; i < count; i++) {
        int number;
        int before;
        if (!is_selected(test_cases[i].name)) {
            continue;
        }
        number = ++total;
        before = failed_checks;
        fprintf(mapping, "TESTCASE %s %d\n", test_cases[i].name, number);
        filter_reset();
        monitor_reset();
        control_reset();
        test_cases[i].run();
        filter_evaluate(number);
        control_evaluate(number);
        monitor_evaluate(number);
        printf("  test case %d %-14s %s\n", number, test_cases[i].name,
               failed_checks == before ? "passed" : "FAILED");
        if (failed_checks != before) {
            failed_cases++;
        }
    }
    if (fclose(mapping) != 0) {
        perror(TESTCASE_MAPPING);
        return 2;
    }
    printf("  %d of %d test cases passed\n", total - failed_cases, total);
    return failed_cases == 0 ? 0 : 1;
}
