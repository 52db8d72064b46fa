#include "GoalCoverage.h"

#include "Counting.h"

void GoalCoverage::addHitCount(int64_t n) {
    hitCount_ = saturatingAdd(hitCount_, n);
}

void GoalCoverage::addTestcaseName(const std::string& name) {
    if (!hasTestcaseName_ || name < firstTestcaseName_) {
        firstTestcaseName_ = name;
        hasTestcaseName_ = true;
    }
}
