// The report model: goals, test cases of the eight kinds, statistics and subsystems.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>

#include "BlockStore.h"
#include "CoverageReportException.h"
#include "Goal.h"
#include "GoalStatusCounts.h"
#include "SubSystem.h"
#include "TestCaseStatistics.h"
#include "TestcaseKinds.h"

namespace {

// Runs the action and returns the message of an ECoverageReportException. Returns "<no failure>"
// when nothing is thrown; other exceptions go on to the test.
std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ECoverageReportException& e) {
        return e.getMessage();
    }
    return "<no failure>";
}

// Goals live in the test, test cases only refer to them.
struct GoalPool
{
    // A deque keeps earlier goals at their addresses while more are added, so the pointers held by
    // test cases stay valid.
    std::deque<Goal> goals;
    // Names each goal QEV_G plus its index. The status is set before any hits, and zero hits are
    // skipped, because a hit of 0 still turns an unknown goal into a reached one.
    Goal* make(int32_t status, int64_t hits = 0)
    {
        goals.emplace_back("QEV_G" + std::to_string(goals.size()));
        goals.back().setStatus(status);
        if (hits)
            goals.back().addHitCount(hits);
        return &goals.back();
    }
};

} // namespace

TEST(ReportgenGoalStatus, ParsesDigitsAndNamesAndWritesReportNames)
{
    struct Row
    {
        const char* digit;
        const char* readName;
        int32_t number;
        const char* written;
    };
    // A status reads from its digit or its name. Status 7 is read as "covered" but written as
    // "reached", and 2 has no entry.
    const Row rows[] = {{"0", "unknown", 0, "unknown"},
                        {"1", "undecided", 1, "undecided"},
                        {"3", "timeout", 3, "timeout"},
                        {"4", "inconsistent_kivra", 4, "inconsistent_kivra"},
                        {"5", "inconsistent_cv", 5, "inconsistent_cv"},
                        {"6", "unreachable", 6, "unreachable"},
                        {"7", "covered", 7, "reached"},
                        {"8", "unreachable(inf)", 8, "unreachable(inf)"}};
    for (const Row& row : rows) {
        EXPECT_EQ(Goal::parseStatus(row.digit), row.number) << row.digit;
        EXPECT_EQ(Goal::parseStatus(row.readName), row.number) << row.readName;
        EXPECT_EQ(Goal::statusName(row.number), row.written);
    }
}

TEST(ReportgenGoalStatus, RejectsTextsAndNumbersOutsideTheTable)
{
    // Names and digits must match exactly, with no blanks and no case change. "reached" is only a
    // written name, so it is rejected when read.
    for (const char* text : {"2", "reached", "", "Unknown", " 0", "0 ", "9", "-1"})
        EXPECT_EQ(failureOf([&] { Goal::parseStatus(text); }), "Unknown status") << text;
    for (int32_t number : {2, -1, 9, 100})
        EXPECT_EQ(failureOf([&] { Goal::statusName(number); }), "Unknown status") << number;
}

TEST(ReportgenGoal, FirstHitReachesAnUnknownGoalAndLaterHitsOnlyAdd)
{
    Goal goal("QEV_G1");
    goal.setStatus(StatusUnknown);
    // The first hit reaches an unknown goal even when it is 0.
    goal.addHitCount(0);
    EXPECT_EQ(goal.getStatus(), StatusReached);
    EXPECT_EQ(goal.getHitCount(), 0);
    goal.addHitCount(5); // still 0 before: replaced
    EXPECT_EQ(goal.getHitCount(), 5);
    goal.setStatus(StatusUnknown);
    goal.addHitCount(2); // not 0 any more: summed, status left alone
    EXPECT_EQ(goal.getHitCount(), 7);
    EXPECT_EQ(goal.getStatus(), StatusUnknown);

    // A status other than unknown is kept when hits are added.
    Goal unreachable("QEV_G2");
    unreachable.setStatus(StatusUnreachableInf);
    unreachable.addHitCount(3);
    EXPECT_EQ(unreachable.getHitCount(), 3);
    EXPECT_EQ(unreachable.getStatus(), StatusUnreachableInf);
}

TEST(ReportgenGoal, HitCountSaturatesInsteadOfWrapping)
{
    Goal goal("QEV_G1");
    // (max − 1) + 10 would overflow, so the count stops at the int64 maximum.
    goal.addHitCount(std::numeric_limits<int64_t>::max() - 1);
    goal.addHitCount(10);
    EXPECT_EQ(goal.getHitCount(), std::numeric_limits<int64_t>::max());
}

// Names form a set in byte order: "T10" sorts before "T2" because '1' < '2', and the duplicate
// "T2" is dropped. PLS entries keep the order they were added in: "CDC:4:0" sorts first, yet
// firstPls gives "D:4:0".
TEST(ReportgenGoal, TestcaseNamesAreUniqueInByteOrderAndPlsDefaultsToEmpty)
{
    Goal goal("QEV_G1");
    goal.addTestcaseName("T2");
    goal.addTestcaseName("T10");
    goal.addTestcaseName("T2");
    ASSERT_EQ(goal.getTestcaseNames().size(), 2u);
    EXPECT_EQ(*goal.getTestcaseNames().begin(), "T10");
    EXPECT_EQ(goal.firstPls(), "");
    goal.addPls("D:4:0");
    goal.addPls("CDC:4:0");
    EXPECT_EQ(goal.firstPls(), "D:4:0");
}

TEST(ReportgenTestcase, KindsNamesAndElementLookup)
{
    // Both arrays are indexed by kind number, 0 to KindCount − 1. Element names are matched
    // case-sensitively.
    const char* elements[] = {"RelOp", "Div", "Cast", "Dec", "Cond", "Func", "Case", "Stm"};
    const char* names[] = {"Relop", "Dbz", "Cast", "D", "C", "FEntry", "Sc", "Stm"};
    for (int32_t kind = 0; kind < KindCount; ++kind) {
        EXPECT_EQ(Testcase::testcaseKindOf(elements[kind]), kind);
        const TestcaseSlot slot(kind);
        const Testcase* testcase = slot.get();
        ASSERT_TRUE(testcase);
        EXPECT_EQ(testcase->kind(), kind);
        EXPECT_EQ(testcase->testcaseKindName(), names[kind]);
    }
    for (const char* other : {"relop", "STM", "Goal", "Info", ""})
        EXPECT_EQ(Testcase::testcaseKindOf(other), KindInvalid) << other;
    EXPECT_EQ(TestcaseSlot(KindInvalid).get(), nullptr);
}

// More slots than one block holds: each keeps its place and its kind; every uid is a heap
// string, which the sanitizers' leak check sees freed with the store.
TEST(ReportgenTestcase, SlotsInABlockStoreKeepTheirPlaceAcrossBlocks)
{
    BlockStore<TestcaseSlot> store;
    std::vector<Testcase*> made;
    const std::string uid(40, 'u');
    for (size_t i = 0; i < 20000; ++i) {
        // i % KindCount cycles through every kind. The uid's 40-byte prefix forces each uid onto
        // the heap, as the test's comment notes.
        made.push_back(store.emplace_back(static_cast<int32_t>(i % KindCount)).get());
        ASSERT_TRUE(made.back());
        made.back()->setUid(uid + std::to_string(i));
    }
    ASSERT_EQ(store.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        // store[i] must still give the object made earlier, so slots do not move when the store
        // grows by blocks.
        ASSERT_EQ(store[i].get(), made[i]) << i;
        ASSERT_EQ(made[i]->kind(), static_cast<int32_t>(i % KindCount)) << i;
        ASSERT_EQ(made[i]->uid(), uid + std::to_string(i)) << i;
    }
    EXPECT_EQ(TestcaseSlot(KindInvalid).get(), nullptr);
}

TEST(ReportgenTestcase, ClassifiesByReachedAndHandledGoals)
{
    GoalPool pool;
    TestcaseRelOp empty;
    EXPECT_EQ(empty.reachClass(), ClassNone);
    EXPECT_EQ(empty.handledClass(), ClassNone);

    TestcaseRelOp some;
    // Statuses 7,7,6,0,4: two of five are reached, so the class is some. Statuses 6 and 7 count as
    // handled and 0 and 4 do not, so handled is some too. Status 4 is the one inconsistent goal.
    for (int32_t status : {7, 7, 6, 0, 4})
        some.addGoal(pool.make(status));
    EXPECT_EQ(some.reachClass(), ClassSome);
    EXPECT_EQ(some.handledClass(), ClassSome);
    EXPECT_EQ(some.statusCounts().inconsistent(), 1);

    TestcaseRelOp handled;
    // Two of five goals are reached, so reach is some, while 6, 7 and 8 are all handled, so
    // handled is all.
    for (int32_t status : {7, 6, 8, 7, 8})
        handled.addGoal(pool.make(status));
    EXPECT_EQ(handled.reachClass(), ClassSome);
    EXPECT_EQ(handled.handledClass(), ClassAll);

    TestcaseD inconsistent;
    inconsistent.addGoal(pool.make(4));
    inconsistent.addGoal(pool.make(5));
    EXPECT_EQ(inconsistent.statusCounts().inconsistent(), 2);

    // A status outside the table is a goal but no count.
    TestcaseD odd;
    odd.addGoal(pool.make(2));
    EXPECT_EQ(odd.goalCount(), 1);
    EXPECT_EQ(odd.reachClass(), ClassNone);
    EXPECT_EQ(odd.handledClass(), ClassNone);

    // Counters follow the status at the time the goal was added.
    TestcaseD late;
    Goal* goal = pool.make(0);
    late.addGoal(goal);
    goal->setStatus(StatusReached);
    // The goal became reached after it was added, but the counters kept its earlier status.
    EXPECT_EQ(late.reachClass(), ClassNone);
}

TEST(ReportgenTestcase, PropertyMapsPerKind)
{
    GoalPool pool;
    // Joins the property keys in iteration order, which comes out alphabetical in every expected
    // string.
    auto keys = [](const PropertyMap& map) {
        std::string joined;
        for (const auto& entry : map)
            joined += entry.first + ",";
        return joined;
    };
    TestcaseRelOp relop;
    relop.setRelation("<=");
    relop.setUid("TC1");
    EXPECT_EQ(keys(relop.properties()), "expression,file,id,line,relationalKind,uid,");
    EXPECT_EQ(relop.properties().at("relationalKind"), "<=");
    // Properties that were never set are present with an empty value.
    EXPECT_EQ(relop.properties().at("id"), "");

    TestcaseDbz dbz;
    dbz.setSurroundUid("TC9");
    EXPECT_EQ(keys(dbz.properties()), "expression,file,id,idref,line,uid,");
    EXPECT_EQ(dbz.properties().at("idref"), "TC9");
    TestcaseC cond;
    EXPECT_EQ(keys(cond.properties()), "expression,file,id,idref,line,uid,");
    for (int32_t kind : {KindCast, KindDec, KindFunc, KindCase})
        EXPECT_EQ(keys(TestcaseSlot(kind).get()->properties()), "expression,file,id,line,uid,");

    TestcaseStm stm;
    stm.setStmNum("4");
    EXPECT_EQ(keys(stm.properties()), "execNum,expression,file,id,line,stateNum,uid,");
    EXPECT_EQ(stm.properties().at("execNum"), "1"); // no goal
    stm.addGoal(pool.make(0));
    EXPECT_EQ(stm.properties().at("execNum"), "0");
    TestcaseStm hit;
    // A goal with 3000000000 hits shows that execNum keeps counts beyond 32 bits. A second goal
    // turns execNum back to "1".
    hit.addGoal(pool.make(0, 3000000000LL));
    EXPECT_EQ(hit.properties().at("execNum"), "3000000000");
    hit.addGoal(pool.make(0, 2));
    EXPECT_EQ(hit.properties().at("execNum"), "1"); // two goals
}

TEST(ReportgenTestcase, StatementWeightReadsLeadingNumber)
{
    struct Row
    {
        const char* stmNum;
        int64_t weight;
    } rows[] = {{"", -1},        {"x3", 0},  {"4", 4},
                {"  12abc", 12}, {"-2", -2}, {"99999999999", std::numeric_limits<int32_t>::max()}};
    for (const Row& row : rows) {
        TestcaseStm stm;
        stm.setStmNum(row.stmNum);
        EXPECT_EQ(stm.statementWeight(), row.weight) << '"' << row.stmNum << '"';
    }
}

TEST(ReportgenTestCaseStatistics, CountsTestcasesAndGoalsByStatus)
{
    GoalPool pool;
    TestcaseRelOp relop;
    for (int32_t status : {7, 7, 6, 0, 4})
        relop.addGoal(pool.make(status));
    TestCaseStatistics stats;
    EXPECT_EQ(stats.propertyCount(), 0);
    stats.addTestcase(relop);
    EXPECT_EQ(stats.total(), 1);
    // The relational test case is partly reached and partly handled, so it lands in the _p
    // counters. propertyCount 5 matches its five goals.
    EXPECT_EQ(stats.reached_p(), 1);
    EXPECT_EQ(stats.handled_p(), 1);
    EXPECT_EQ(stats.propertyCount(), 5);
    EXPECT_EQ(stats.goals().goals(), 5);
    EXPECT_EQ(stats.goals().reached(), 2);
    EXPECT_EQ(stats.goals().of(StatusUnreachable), 1);
    EXPECT_EQ(stats.goals().of(StatusUnknown), 1);
    EXPECT_EQ(stats.goals().inconsistent(), 1);

    TestcaseC cond;
    TestCaseStatistics condStats;
    condStats.addTestcase(cond);
    EXPECT_EQ(condStats.total(), 1);
    EXPECT_EQ(condStats.notReached(), 1);
    EXPECT_EQ(condStats.notHandled(), 1);
    // A condition with no goals counts as not reached and not handled, and its propertyCount is 2.
    EXPECT_EQ(condStats.propertyCount(), 2);
    EXPECT_EQ(condStats.goals().goals(), 0);
}

TEST(ReportgenTestCaseStatistics, StatementsCountWithTheirWeight)
{
    GoalPool pool;
    TestcaseStm stm;
    stm.setStmNum("4");
    stm.addGoal(pool.make(7));
    TestCaseStatistics viaBase, viaStm;
    // With stm_num "4", addTestcase and addStmTestcase must give the same record: every count is
    // multiplied by 4.
    viaBase.addTestcase(stm);
    viaStm.addStmTestcase(stm);
    for (const TestCaseStatistics* stats : {&viaBase, &viaStm}) {
        EXPECT_EQ(stats->total(), 4);
        EXPECT_EQ(stats->reached(), 4);
        EXPECT_EQ(stats->handled(), 4);
        EXPECT_EQ(stats->propertyCount(), 1);
        EXPECT_EQ(stats->goals().goals(), 4);
        EXPECT_EQ(stats->goals().reached(), 4);
    }

    // Without stm_num the weight is -1 and the counts go down.
    TestcaseStm unnumbered;
    unnumbered.addGoal(pool.make(0));
    TestCaseStatistics down;
    down.addTestcase(unnumbered);
    EXPECT_EQ(down.total(), -1);
    EXPECT_EQ(down.notReached(), -1);
    EXPECT_EQ(down.notHandled(), -1);
    EXPECT_EQ(down.goals().goals(), -1);
    EXPECT_EQ(down.goals().of(StatusUnknown), -1);

    // Huge weights saturate rather than overflow.
    TestcaseStm huge;
    huge.setStmNum("2147483647");
    for (int i = 0; i < 3; ++i)
        huge.addGoal(pool.make(7));
    TestCaseStatistics big;
    for (int i = 0; i < 5; ++i)
        big.addTestcase(huge);
    // 5 × 3 × 2147483647 = 32212254705, which exceeds int32, so the goal counts are summed in 64
    // bits.
    EXPECT_EQ(big.goals().goals(), 5 * 3 * int64_t{2147483647});
}

TEST(ReportgenGoalStatusCounts, CountsByStatusAndSumsWeighted)
{
    GoalStatusCounts counts;
    // Twelve goals: statuses 2, 9 and −1 fall outside the table. Inconsistent counts 4 and 5,
    // giving 2; handled counts 6, 7, 7 and 8, giving 4.
    for (int32_t status : {0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9, -1})
        counts.addGoal(status);
    EXPECT_EQ(counts.goals(), 12); // statuses outside the table are goals, counted nowhere
    const int64_t expected[] = {1, 1, 0, 1, 1, 1, 1, 2, 1};
    for (int32_t status = 0; status <= 8; ++status)
        EXPECT_EQ(counts.of(status), expected[status]) << status;
    EXPECT_EQ(counts.of(9), 0);
    EXPECT_EQ(counts.of(-1), 0);
    EXPECT_EQ(counts.inconsistent(), 2);
    EXPECT_EQ(counts.handled(), 4);

    // Goals: 12 + 12 + 3 × 12 = 60, and reached 2 + 2 + 3 × 2 = 10. Adding −5 times brings both to
    // 0, then −1 times drives them negative.
    GoalStatusCounts sum = counts;
    sum += counts;
    sum.addScaled(counts, 3);
    EXPECT_EQ(sum.goals(), 60);
    EXPECT_EQ(sum.reached(), 10);
    sum.addScaled(counts, -5);
    EXPECT_EQ(sum.goals(), 0);
    EXPECT_EQ(sum.reached(), 0);
    sum.addScaled(counts, -1);
    EXPECT_EQ(sum.goals(), -12);
    EXPECT_EQ(sum.of(StatusUnknown), -1);

    GoalStatusCounts big;
    // max × 12 stops at the int64 maximum, and adding more leaves it there.
    big.addScaled(counts, std::numeric_limits<int64_t>::max());
    big += counts;
    EXPECT_EQ(big.goals(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(big.reached(), std::numeric_limits<int64_t>::max());
}

// Summing the records of two groups of test cases gives what counting all of them in one record
// gives (the subsystem and report-wide sums rely on it), whatever kinds, statuses and weights.
TEST(ReportgenTestCaseStatistics, SumEqualsCountingEverythingInOneRecord)
{
    GoalPool pool;
    std::deque<TestcaseSlot> testcases;
    auto make = [&](int32_t kind, std::initializer_list<int32_t> statuses,
                    const char* stmNum = "") -> const Testcase& {
        // A deque keeps the returned references valid while more test cases are made.
        Testcase& testcase = *testcases.emplace_back(kind).get();
        // Only statements get a stm_num; the cast is valid because the slot was made with KindStm.
        if (kind == KindStm)
            static_cast<TestcaseStm&>(testcase).setStmNum(stmNum);
        for (int32_t status : statuses)
            testcase.addGoal(pool.make(status));
        return testcase;
    };
    const std::vector<const Testcase*> first = {&make(KindDec, {7, 0}), &make(KindDec, {6, 8}),
                                                &make(KindDec, {}), &make(KindDec, {2, 4})};
    const std::vector<const Testcase*> second = {&make(KindDec, {7, 7}), &make(KindDec, {5, 1}),
                                                 &make(KindDec, {3, 0})};
    const std::vector<const Testcase*> statements = {
        &make(KindStm, {7}, "4"), &make(KindStm, {0}, ""), &make(KindStm, {6}, "0"),
        &make(KindStm, {7}, "-2")};

    auto countAll = [](std::initializer_list<const std::vector<const Testcase*>*> groups) {
        TestCaseStatistics record;
        for (const auto* group : groups)
            for (const Testcase* testcase : *group)
                record.addTestcase(*testcase);
        return record;
    };
    auto values = [](const TestCaseStatistics& r) {
        const GoalStatusCounts& g = r.goals();
        return std::vector<int64_t>{r.total(),
                                    r.reached(),
                                    r.reached_p(),
                                    r.notReached(),
                                    r.handled(),
                                    r.handled_p(),
                                    r.notHandled(),
                                    g.goals(),
                                    g.reached(),
                                    g.of(StatusUnreachable),
                                    g.of(StatusUnreachableInf),
                                    g.of(StatusTimeout),
                                    g.inconsistent(),
                                    g.of(StatusUndecided),
                                    g.of(StatusUnknown)};
    };
    for (const auto& [a, b] : {std::pair{&first, &second}, std::pair{&first, &statements},
                               std::pair{&statements, &statements}}) {
        TestCaseStatistics sum = countAll({a});
        sum += countAll({b});
        const TestCaseStatistics all = countAll({a, b});
        EXPECT_EQ(values(sum), values(all));
        // Every test case lands in exactly one of reached, partly reached or not reached, and
        // likewise for handled, so each total equals its three parts.
        EXPECT_EQ(sum.total(), sum.reached() + sum.reached_p() + sum.notReached());
        EXPECT_EQ(sum.total(), sum.handled() + sum.handled_p() + sum.notHandled());
        // The kind's goals per test case is no sum.
        EXPECT_EQ(sum.propertyCount(), a == &statements ? 1 : 2);
    }
    EXPECT_EQ(values(countAll({&first, &second}))[0], 7);
    // Statement weights are 4, −1 for the empty stm_num, 0 and −2, giving a total of 1. The first
    // and second groups hold 7 test cases.
    EXPECT_EQ(values(countAll({&statements}))[0], 4 - 1 + 0 - 2);
}

TEST(ReportgenSubSystem, CountsOnlyItsOwnTestcasesAndLinksOneParent)
{
    GoalPool pool;
    TestcaseD dec;
    dec.addGoal(pool.make(7));
    dec.addGoal(pool.make(0));
    SubSystem parent("Subsystem"), child("Subsystem"), other("Subsystem");
    child.addTestcase(&dec);
    // Adding the same test case twice lists and counts it twice.
    child.addTestcase(&dec);
    EXPECT_EQ(child.testcases().size(), 2u);
    EXPECT_EQ(child.statisticsOf(KindDec)->total(), 2);
    // Kind numbers outside 0..7 have no statistics record.
    EXPECT_EQ(child.statisticsOf(8), nullptr);
    EXPECT_EQ(child.statisticsOf(-1), nullptr);

    child.setParent(&parent);
    other.setParent(&parent);
    EXPECT_EQ(child.parent(), &parent);
    ASSERT_EQ(parent.children().size(), 2u);
    EXPECT_EQ(parent.children()[0], &child);
    EXPECT_EQ(parent.statisticsOf(KindDec)->total(), 0); // not passed up

    // A second setParent throws, whether to the same parent or another, and leaves the parent and
    // the children list unchanged.
    EXPECT_EQ(failureOf([&] { child.setParent(&parent); }), "Subsystem already has parent.");
    EXPECT_EQ(failureOf([&] { child.setParent(&other); }), "Subsystem already has parent.");
    EXPECT_EQ(parent.children().size(), 2u);
    EXPECT_EQ(child.parent(), &parent);
}
