/* Test application of the frames example. Its duties towards the coverage measurement:
   - it defines the dump function named in the settings (od_dump_function), which the goal code
     of every unit calls with the dump file name, a goal name, its count and the test case number;
   - it writes one line "TESTCASE <name> <number>" per test case to zocinfo.txt;
   - after each test case it calls the evaluation function of every measured unit with the test
     case's number (tu_eval_function in the settings);
   - it runs in the base folder, where the goal code writes coverage.txt. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "command.h"
#include "crc8.h"
#include "frame.h"

void crc8_evaluate(int tcase_number);
void frame_evaluate(int tcase_number);
void command_evaluate(int tcase_number);

void frames_dump(const char* file, const char* goal, unsigned int count, int tcase_number)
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

/* Sends one frame with the given payload; returns the command's answer, or -100 - the decoder's
   result when no frame came through. */
static int send(const unsigned char* payload, unsigned char length, int corrupt)
{
    unsigned char bytes[FRAME_MAX_PAYLOAD + 3];
    struct frame frame;
    enum frame_result result = FRAME_PENDING;
    int i;
    bytes[0] = FRAME_START;
    bytes[1] = length;
    for (i = 0; i < length; i++) {
        bytes[2 + i] = payload[i];
    }
    bytes[2 + length] = (unsigned char)(crc8(bytes + 1, (size_t)length + 1) ^ corrupt);
    for (i = 0; i < length + 3 && result == FRAME_PENDING; i++) {
        result = frame_feed(bytes[i], &frame);
    }
    return result == FRAME_COMPLETE ? command_execute(&frame) : -100 - (int)result;
}

static void ping(void)
{
    static const unsigned char payload[] = {CMD_PING};
    check(send(payload, 1, 0) == ANSWER_PONG, "ping is answered");
}

static void set_and_get(void)
{
    static const unsigned char set[] = {CMD_SET, 2, 42};
    static const unsigned char get[] = {CMD_GET, 2};
    static const unsigned char bad[] = {CMD_GET, 9};
    check(send(set, 3, 0) == ANSWER_OK, "a register is set");
    check(send(get, 2, 0) == 42, "the register reads back");
    check(send(bad, 2, 0) == ANSWER_BAD_REGISTER, "no register 9");
}

static void bad_checksum(void)
{
    static const unsigned char payload[] = {CMD_PING};
    check(send(payload, 1, 0xFF) == -100 - FRAME_BAD_CHECKSUM, "a corrupted frame is dropped");
    check(send(payload, 1, 0) == ANSWER_PONG, "the next frame gets through");
}

struct test_case {
    const char* name;
    void (*run)(void);
};

static const struct test_case test_cases[] = {
    {"ping", ping},
    {"set_and_get", set_and_get},
    {"bad_checksum", bad_checksum},
};

/* With names on the command line only those test cases run (a test run of its own, for merged
   reports); without, all of them. */
static int is_selected(int argc, char** argv, const char* name)
{
    int i;
    for (i = 1; i < argc; i++) {
        if (strcmp(argv[i], name) == 0) {
            return 1;
        }
    }
    return argc < 2;
}

int main(int argc, char** argv)
{
    const int count = (int)(sizeof test_cases / sizeof test_cases[0]);
    int number = 0;
    int failed_cases = 0;
    int i;
    FILE* mapping = fopen("zocinfo.txt", "w");
    if (mapping == NULL) {
        perror("zocinfo.txt");
        return 2;
    }
    /* the dump function appends: start from an empty dump */
    remove("coverage.txt");

    for (i = 0; i < count; i++) {
        const int before = failed_checks;
        if (!is_selected(argc, argv, test_cases[i].name)) {
            continue;
        }
        number++;
        fprintf(mapping, "TESTCASE %s %d\n", test_cases[i].name, number);
        frame_reset();
        command_reset();
        test_cases[i].run();
        crc8_evaluate(number);
        frame_evaluate(number);
        command_evaluate(number);
        printf("test case %d %-13s %s\n", number, test_cases[i].name,
               failed_checks == before ? "passed" : "FAILED");
        if (failed_checks != before) {
            failed_cases++;
        }
    }
    if (fclose(mapping) != 0) {
        perror("zocinfo.txt");
        return 2;
    }
    return failed_cases == 0 ? 0 : 1;
}
