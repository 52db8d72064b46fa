/*
 * Gives each goal its variable, status, hit count, sorted test-case names and pls labels, and
 * converts status numbers to and from text through one table. The first hit count a goal receives
 * decides whether an unknown goal becomes reached. Later counts only add to it.
 */
#include "Goal.h"

#include <algorithm>

#include "CoverageReportException.h"
#include "Counting.h"

namespace {

// One status with its number, the digit and name accepted when read, and the name written to the
// report.
struct StatusRow {
    int32_t number;
    const char* digit;
    const char* readName;  // accepted when read
    const char* writeName; // written to the report
};

// Status 7 is written "reached" but read "covered".
const StatusRow statusTable[] = {
    {StatusUnknown, "0", "unknown", "unknown"},
    {StatusUndecided, "1", "undecided", "undecided"},
    {StatusTimeout, "3", "timeout", "timeout"},
    {StatusInconsistentKivra, "4", "inconsistent_kivra", "inconsistent_kivra"},
    {StatusInconsistentCv, "5", "inconsistent_cv", "inconsistent_cv"},
    {StatusUnreachable, "6", "unreachable", "unreachable"},
    {StatusReached, "7", "covered", "reached"},
    {StatusUnreachableInf, "8", "unreachable(inf)", "unreachable(inf)"},
};

} // namespace

Goal::Goal(std::string varName) : varName_(std::move(varName)) {}

// While the count is 0, the value is stored as it is and an unknown status becomes reached. Later
// calls only add with saturation, so a status set to anything else is kept.
void Goal::addHitCount(int64_t n) {
    if (hitCount_ != 0) {
        hitCount_ = saturatingAdd(hitCount_, n);
        return;
    }
    hitCount_ = n;
    if (status_ == StatusUnknown)
        status_ = StatusReached;
}

void Goal::addTestcaseName(std::string_view name) {
    // Binary search keeps the vector sorted. The equality check skips duplicates: adding "b" to
    // {"a","c"} inserts it between them, and adding "a" again changes nothing.
    const auto at = std::lower_bound(testcaseNames_.begin(), testcaseNames_.end(), name);
    if (at == testcaseNames_.end() || *at != name)
        testcaseNames_.insert(at, name);
}

// The first label goes into the inline string and every later one into the vector.
void Goal::addPls(std::string text) {
    if (hasPls_) {
        laterPls_.push_back(std::move(text));
        return;
    }
    firstPls_ = std::move(text);
    hasPls_ = true;
}

std::vector<std::string> Goal::plsEntries() const {
    std::vector<std::string> entries;
    if (hasPls_)
        entries.push_back(firstPls_);
    // The first label comes before the later ones, so the order matches the reading order.
    entries.insert(entries.end(), laterPls_.begin(), laterPls_.end());
    return entries;
}

std::string Goal::statusName(int32_t number) {
    for (const StatusRow& row : statusTable)
        if (row.number == number)
            return row.writeName;
    throw ECoverageReportException("Unknown status");
}

// Matches either column: "7" and "covered" both give 7, but "reached" throws, since it is only a
// write name.
int32_t Goal::parseStatus(const std::string& text) {
    for (const StatusRow& row : statusTable)
        if (text == row.digit || text == row.readName)
            return row.number;
    throw ECoverageReportException("Unknown status");
}
