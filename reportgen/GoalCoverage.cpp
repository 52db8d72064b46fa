/*
 * Keeps the dump record for each goal and the map from test-case key to name. A record points into
 * the name storage that the map owns, so the map must live longer than the records.
 */
#include "GoalCoverage.h"

#include "Counting.h"

GoalCoverage GoalCoverage::placeholder() {
    GoalCoverage record;
    record.named_ = false;
    return record;
}

void GoalCoverage::addHitCount(int64_t n) {
    hitCount_ = saturatingAdd(hitCount_, n);
}

// Comparing addresses first skips the string compare for the same stored name. Otherwise the
// smallest name in byte order wins: adding "beta" then "alpha" keeps "alpha".
void GoalCoverage::addTestcaseName(const std::string_view& name) {
    if (firstTestcaseName_ == &name)
        return;
    if (!firstTestcaseName_ || name < *firstTestcaseName_)
        firstTestcaseName_ = &name;
}

std::string_view GoalCoverage::firstTestcaseName() const {
    return firstTestcaseName_ ? *firstTestcaseName_ : std::string_view();
}

// The name is copied, a view of the copy is stored, and the key points at that view. A deque's
// push_back leaves earlier elements in place, so pointers held by earlier records stay valid.
void TestcaseNameMap::set(std::string_view key, std::string_view name) {
    names.emplace_back(copies.emplace_back(name));
    byKey.findOrInsert(key) = &names.back();
}

void TestcaseNameMap::set(std::string_view key, std::string_view name,
                          LineBlockReader::Block block) {
    blocks.push_back(std::move(block));
    names.push_back(name);
    byKey.findOrInsert(key) = &names.back();
}

const std::string_view* TestcaseNameMap::find(std::string_view key) const {
    const std::string_view* const* found = byKey.find(key);
    return found ? *found : nullptr;
}
