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

void GoalCoverage::addTestcaseName(const std::string& name) {
    if (firstTestcaseName_ == &name)
        return;
    if (!firstTestcaseName_ || name < *firstTestcaseName_)
        firstTestcaseName_ = &name;
}

const std::string& GoalCoverage::firstTestcaseName() const {
    static const std::string none;
    return firstTestcaseName_ ? *firstTestcaseName_ : none;
}

void TestcaseNameMap::set(std::string_view key, std::string_view name) {
    names.emplace_back(name);
    byKey.findOrInsert(key) = &names.back();
}

const std::string* TestcaseNameMap::find(std::string_view key) const {
    const std::string* const* found = byKey.find(key);
    return found ? *found : nullptr;
}
