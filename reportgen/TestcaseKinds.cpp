/*
 * Adds kind-specific report attributes on top of the base map for relational, division, condition
 * and statement test cases. It also reads a statement block's weight from its stm_num text,
 * clamped to int range.
 */
#include "TestcaseKinds.h"

#include <limits>

#include "Counting.h"
#include "Goal.h"

PropertyMap TestcaseRelOp::properties() const {
    PropertyMap map = Testcase::properties();
    map["relationalKind"] = relation_;
    return map;
}

PropertyMap TestcaseDbz::properties() const {
    PropertyMap map = Testcase::properties();
    map["idref"] = surroundUid_;
    return map;
}

PropertyMap TestcaseC::properties() const {
    PropertyMap map = Testcase::properties();
    map["idref"] = surroundUid_;
    return map;
}

PropertyMap TestcaseStm::properties() const {
    PropertyMap map = Testcase::properties();
    map["stateNum"] = stmNum_;
    // execNum is the hit count of the only goal. With no goals or several goals it is "1".
    map["execNum"] = goals().size() == 1 ? std::to_string(goals().front()->getHitCount()) : "1";
    return map;
}

int64_t TestcaseStm::statementWeight() const {
    if (stmNum_.empty())
        return -1;
    // Read as an int is read: keep the value within int range.
    const int64_t value = parseDecimalPrefix(stmNum_);
    // A value beyond int range is clamped to the nearest limit, so the weight always fits in 32
    // bits even though it is held in 64.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return value;
}
