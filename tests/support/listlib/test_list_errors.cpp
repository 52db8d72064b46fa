// listlib's failures: the errors it throws through errorlib (exit status and text, in a child
// process), and the places where it ends the process itself.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <csignal>
#include <functional>
#include <unistd.h>

#include "errorlib.h"
#include "listlib.h"
#include "listlib_test_items.h"

using namespace items;
using ::testing::HasSubstr;

namespace {

// Sets up errorlib in the death-test child with a one-entry argv. The arrays are static so the
// pointers handed to errorlib_init stay valid for as long as errorlib may read them, whether or
// not it copies them.
void startErrorlib()
{
    static char name[] = "listlib_test";
    static char* argv[] = {name, nullptr};
    errorlib_init(1, argv);
}

// Gives a list with no compare or copy function set. The cases below depend on that to reach the
// "is not set but mandatory" checks.
list_header* plainList(unsigned modus)
{
    return list_create(modus);
}

// Gives a list that has a compare function but COMPARE_INDUCES_NO_ORDER, so it has no index. The
// by-sort and resort cases need exactly this to get the "has state 'COMPARE_INDUCES_NO_ORDER"
// error rather than a missing-compare error.
list_header* unsortedItems(std::initializer_list<int> keys)
{
    return makeList(LIST_NORMAL, COMPARE_INDUCES_NO_ORDER, keys);
}

// One death case: the name used as the test-name suffix, the action run in the child, the exit
// status errorlib must end with, and a substring its output must contain.
struct ThrowCase
{
    const char* name;
    std::function<void()> run;
    int status;
    const char* text;
};

// Two errorlib codes share 255, so for those cases the status alone cannot tell them apart. The
// message text decides which check fired.
const int kMalformed = 255;   // ERRORLIB_ARGUMENT_MALFORMED and ERRORLIB_FATAL_ERROR
const int kConsistency = 248; // ERRORLIB_CONSISTENCY_ERROR

// The objects each action creates are never freed, because the child ends inside the call. The
// expected text often names an inner function rather than the one called. For example,
// set_deleteAllElements_FS reports list_deleteAllElements_FL. This pins down which check fires
// first on the way in.
const ThrowCase kThrowCases[] = {
    {"NullLength", [] { list_length(nullptr); }, kMalformed,
     "in function list_length: parameter is NULL."},
    {"NullSetTwinNamesItself", [] { set_card(nullptr); }, kMalformed,
     "in function set_card: parameter is NULL."},
    {"NullSetCompare", [] { set_setCompare(nullptr, compareItems, 0); }, kMalformed,
     "in function set_setCompare: parameter is NULL."},
    {"NullDeleteAllSharesName", [] { set_deleteAllElements_FS(nullptr); }, kMalformed,
     "in function list_deleteAllElements_FL: parameter is NULL."},
    {"NullIterator", [] { it_next_FI(nullptr); }, kMalformed,
     "in function it_next_FI: parameter is NULL."},
    {"NullToStringFunction", [] { set_toString(set_create(), nullptr, ","); }, kMalformed,
     "in function set_toString: parameter is NULL."},
    {"UniqueAppendWithoutCompare", [] { list_append_FA(plainList(LIST_UNIQUE), nullptr); },
     kConsistency, "in function list_isElem: list function <compare> is not set but mandatory."},
    {"FindWithoutCompare", [] { list_find(plainList(LIST_NORMAL), nullptr); }, kConsistency,
     "in function list_find: list function <compare> is not set but mandatory."},
    {"NullCompareOnSet", [] { set_setCompare(set_create(), nullptr, 0); }, kConsistency,
     "in function set_setCompare: compare function is set to NULL, although modus is "
     "LIST_UNIQUE."},
    {"AppendCopyWithoutCopy", [] { list_append_FL(plainList(LIST_NORMAL), nullptr); }, kConsistency,
     "in function list_append_FL: list function <copy> is not set but mandatory."},
    {"SetInsertCopyNamesAppend",
     [] {
         // With a compare function set, the uniqueness side of the insertion is satisfied, so the
         // failure comes from the copy check that list_append_FL reaches.
         list_header* set = set_create();
         set_setCompare(set, compareItems, 1);
         set_insertElem_FS(set, nullptr);
     },
     kConsistency, "in function list_append_FL: list function <copy> is not set but mandatory."},
    {"DupOfSetWithoutCompare",
     [] {
         // The set can be copied but has no compare function. The duplicate fails when list_dup
         // gives it the set's compare function, so the message names list_setCompare, not
         // list_dup.
         list_header* set = set_create();
         set_setCopy(set, copyItem);
         list_dup(set);
     },
     kConsistency,
     "in function list_setCompare: compare function is set to NULL, although modus is "
     "LIST_UNIQUE."},
    // The plain insertions copy through list_dup, whose name their copy failure carries.
    {"AppendWithoutCopyNamesDup", [] { list_append(plainList(LIST_NORMAL), nullptr); },
     kConsistency, "in function list_dup: list function <copy> is not set but mandatory."},
    {"PrependWithoutCopyNamesDup", [] { list_prepend(plainList(LIST_NORMAL), nullptr); },
     kConsistency, "in function list_dup: list function <copy> is not set but mandatory."},
    {"SetInsertWithoutCopyNamesDup", [] { set_insertElem(set_create(), nullptr); }, kConsistency,
     "in function list_dup: list function <copy> is not set but mandatory."},
    {"NullPrependNamesItself", [] { list_prepend(nullptr, nullptr); }, kMalformed,
     "in function list_prepend: parameter is NULL."},
    {"SetDeleteElemChecksCopyFirst", [] { set_deleteElem(set_create(), nullptr); }, kConsistency,
     "in function set_deleteElem: list function <copy> is not set but mandatory."},
    {"BySortWithoutIndex", [] { list_firstBySort(unsortedItems({1})); }, kConsistency,
     "in function list_firstBySort: list function <compare> has state "
     "'COMPARE_INDUCES_NO_ORDER."},
    {"BySortWithoutCompare",
     [] { it_nextBySort(list_first(list_append_FA(plainList(LIST_NORMAL), nullptr))); },
     kConsistency, "in function it_nextBySort: list function <compare> is not set but mandatory."},
    {"ResortWithoutIndex", [] { set_resort(unsortedItems({})); }, kConsistency,
     "in function set_resort: list function <compare> has state 'COMPARE_INDUCES_NO_ORDER."},
    {"ItValueWithoutCopy",
     [] { it_value(list_first(list_append_FA(plainList(LIST_NORMAL), nullptr))); }, kConsistency,
     "in function it_value: list function <copy> is not set but mandatory."},
    {"SubListOfTwoLists",
     [] { it_subList(list_first(unsortedItems({1})), list_first(unsortedItems({2}))); },
     kConsistency, "it_subList: iterators are not related to the same list."},
    {"ConcatStepWithShorterTarget",
     [] {
         // The first argument holds one element and the second holds two. The step function
         // reports this as an internal error with the malformed-argument status.
         list_concat_1(unsortedItems({1}), unsortedItems({1, 2}));
     },
     kMalformed, "in function list_concat_1: internal error."},
    {"ConcatStepWithNullSource", [] { list_concat_2(nullptr, unsortedItems({1})); }, kMalformed,
     "in function list_length: parameter is NULL."},
    {"UnionWithoutCopy", [] { set_union(unsortedItems({1}), plainList(LIST_NORMAL)); },
     kConsistency, "in function set_union: list function <copy> is not set but mandatory."},
    {"MinusInPlaceWithoutCompare",
     [] {
         // a has no compare function. Taking the other list's elements out of a needs lookups in
         // a, and set_find is the one that reports the missing compare.
         list_header* a = set_create();
         list_normalFA(a);
         set_minus_FS(a, unsortedItems({1}));
     },
     kConsistency, "in function set_find: list function <compare> is not set but mandatory."},
    {"IntersectionLooksUpWithoutCompare",
     [] {
         // other gets two elements so that it is the larger side. The one-element set's elements
         // are then looked up in other, which has no compare function, and set_isElem reports it.
         list_header* other = plainList(LIST_NORMAL);
         list_append_FA(other, nullptr);
         list_append_FA(other, nullptr);
         set_intersection_FS(unsortedItems({1}), other);
     },
     kConsistency, "in function set_isElem: list function <compare> is not set but mandatory."},
    {"SubsetNeedsSecondCompare", [] { set_isSubset(set_create(), plainList(LIST_NORMAL)); },
     kConsistency, "in function set_isSubset: list function <compare> is not set but mandatory."},
    {"DeleteElemRechecksCompareAfterExceptionFunction",
     [] {
         // The function registered in slot 4 clears the set's compare pointer while the deletion
         // runs. The expected error from set_find shows that the compare check is made again after
         // that function returns, not only on entry.
         list_header* set = makeList(LIST_UNIQUE, COMPARE_INDUCES_ORDER, {1});
         list_registerExcFct(set, 4, [](void* target, void*, int) {
             static_cast<list_header*>(target)->compare = nullptr;
         });
         set_deleteElem_FS(set, set->first->DATA);
     },
     kConsistency, "in function set_find: list function <compare> is not set but mandatory."},
    {"UniqueWithoutCompare", [] { list_uniqueFA(plainList(LIST_NORMAL)); }, kConsistency,
     "in function list_uniqueFA: list function <compare> is not set but mandatory."},
};

// Empty fixture; it exists only so that TEST_P can take ThrowCase parameters.
class ListThrows : public ::testing::TestWithParam<ThrowCase>
{
};

// EXPECT_EXIT runs the block in a child process. errorlib must be set up there before the action
// so the failure goes through its reporting. The child's exit code and its standard error are then
// matched against the case.
TEST_P(ListThrows, ExitStatusAndText)
{
    const ThrowCase& c = GetParam();
    EXPECT_EXIT(
        {
            startErrorlib();
            c.run();
        },
        ::testing::ExitedWithCode(c.status), HasSubstr(c.text));
}

// Names each instance after its case, so a failure reads as
// Cases/ListThrows.ExitStatusAndText/NullLength instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, ListThrows, ::testing::ValuesIn(kThrowCases),
                         [](const ::testing::TestParamInfo<ThrowCase>& info) {
                             return std::string(info.param.name);
                         });

// The error carries listlib's library head and the code's message.
TEST(ListThrowHead, NamesListlibAndTheError)
{
    // Only the header parts are checked: the library tag and the words for the error class. Which
    // function reported it is left to the table.
    EXPECT_EXIT(
        {
            startErrorlib();
            list_isElem(plainList(LIST_NORMAL), nullptr);
        },
        ::testing::ExitedWithCode(kConsistency),
        ::testing::AllOf(HasSubstr("[listlib]"), HasSubstr("consistency error")));
}

// Where listlib ends the process itself, it writes to standard output; the child sends that to
// standard error so the death test sees it.
void toStderr()
{
    // Flushing first keeps anything already buffered for standard output out of the redirected
    // stream. dup2 then points descriptor 1 at descriptor 2, which is the stream the death test
    // matches.
    fflush(stdout);
    dup2(2, 1);
}

// Slot 7 gets "Exception not defined". This path prints and exits with 1 by itself, without
// errorlib, so no startErrorlib is needed.
TEST(ListSelfExit, BadExceptionSlotExitsWithOne)
{
    EXPECT_EXIT(
        {
            toStderr();
            list_registerExcFct(list_create(LIST_NORMAL), 7, nullptr);
        },
        ::testing::ExitedWithCode(1), HasSubstr("list_registerExcFct: Exception not defined.\n"));
}

TEST(ListSelfExit, IndexFunctionsOnNullExitWithOne)
{
    // Each case runs in its own child, and its message must appear as given, including the leading
    // and trailing newlines.
    struct Case
    {
        std::function<void()> run;
        const char* text;
    } cases[] = {
        {[] { AVL_firstBySort(nullptr); }, "\nAVL_firstBySort: Parameter is NULL.\n"},
        {[] { AVL_lastBySort(list_create(LIST_NORMAL)); },
         "\nAVL_lastBySort: liste->root is NULL.\n"},
        {[] { AVL_nextBySort(nullptr); }, "\nAVL_nextBySort: Parameter is NULL\n"},
        {[] { AVL_prevBySort(nullptr); }, "\nAVL_prevBySort: Paramater is NULL.\n"},
        {[] { AVL_rechtsDrehung(nullptr); }, "AVL_rechtsDrehung(): Parameter is NULL\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                toStderr();
                c.run();
            },
            ::testing::ExitedWithCode(1), HasSubstr(c.text));
    }
    // The node comes straight from the pool with both sons cleared. A left rotation needs a right
    // son, so it stops with the "right == NULL" message.
    EXPECT_EXIT(
        {
            toStderr();
            list_node* k = list_nodeAlloc();
            k->leftson = k->rightson = nullptr;
            AVL_linksDrehung(k);
        },
        ::testing::ExitedWithCode(1), HasSubstr("AVL_linksDrehung(): right == NULL\n"));
}

// The consistency checks print a framed diagnosis and abort.
TEST(ListCheck, SetWithEqualChainAborts)
{
    // Marking a list that holds an equal chain (4, 4) as LIST_UNIQUE breaks the rule that a set
    // has no equal chains. list_check prints the framed text, with the address in between, and
    // ends with SIGABRT rather than an exit code.
    EXPECT_EXIT(
        {
            toStderr();
            list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {4, 4});
            list->modus = LIST_UNIQUE; // as if a set had kept an equal element
            list_check(list);
        },
        ::testing::KilledBySignal(SIGABRT),
        ::testing::AllOf(
            HasSubstr("****************** LIST CHECK FAILED! *****************\n"
                      "list should be unique, but there are elements in equallist. (0x"),
            HasSubstr(")!\n*******************************************************\n")));
}

TEST(ListCheck, WrongStoredHeightAborts)
{
    // With keys 1, 2, 3 the root's left subtree is one node. A stored leftLength of 2 is therefore
    // reported as stored 2 against computed 1 ("2:1"), followed by an abort.
    EXPECT_EXIT(
        {
            toStderr();
            list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {1, 2, 3});
            list->root->leftLength = 2;
            list_check(list);
        },
        ::testing::KilledBySignal(SIGABRT), HasSubstr("n->leftLength falsch! 2:1 \n"));
}

// A son on the wrong side is reported and the check goes on.
TEST(ListCheck, MisorderedSonIsReportedOnly)
{
    // The left son already held key 1, so only the right son changes: its key 2 now equals its
    // father's. list_check prints the finding but returns. The explicit exit with 3 is what proves
    // it did not abort.
    EXPECT_EXIT(
        {
            toStderr();
            list_header* list = makeList(LIST_NORMAL, COMPARE_INDUCES_ORDER, {1, 2, 3});
            static_cast<Item*>(list->root->leftson->DATA)->key = 1;
            static_cast<Item*>(list->root->rightson->DATA)->key = 2; // equals its father now
            list_check(list);
            fflush(stdout);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), HasSubstr("k->rightson->DATA <= k->DATA\n"));
}

} // namespace
