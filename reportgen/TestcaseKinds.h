// The eight kinds of coverage items; each adds its own databank attributes and report keys.
#ifndef GOALCOV_REPORTGEN_TESTCASEKINDS_H
#define GOALCOV_REPORTGEN_TESTCASEKINDS_H

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>

#include "Testcase.h"

class TestcaseRelOp : public Testcase {
public:
    TestcaseRelOp() : Testcase(KindRelOp) {}
    PropertyMap properties() const override;
    const std::string& relation() const { return relation_; }
    void setRelation(std::string value) { relation_ = std::move(value); }

private:
    std::string relation_;
};

class TestcaseDbz : public Testcase {
public:
    TestcaseDbz() : Testcase(KindDiv) {}
    PropertyMap properties() const override;
    const std::string& surroundUid() const { return surroundUid_; }
    void setSurroundUid(std::string value) { surroundUid_ = std::move(value); }

private:
    std::string surroundUid_;
};

class TestcaseDc : public Testcase {
public:
    TestcaseDc() : Testcase(KindCast) {}
    const std::string& srcTypeName() const { return srcTypeName_; }
    void setSrcTypeName(std::string value) { srcTypeName_ = std::move(value); }
    const std::string& destTypeName() const { return destTypeName_; }
    void setDestTypeName(std::string value) { destTypeName_ = std::move(value); }

private:
    std::string srcTypeName_;
    std::string destTypeName_;
};

class TestcaseD : public Testcase {
public:
    TestcaseD() : Testcase(KindDec) {}
};

class TestcaseC : public Testcase {
public:
    TestcaseC() : Testcase(KindCond) {}
    PropertyMap properties() const override;
    const std::string& surroundUid() const { return surroundUid_; }
    void setSurroundUid(std::string value) { surroundUid_ = std::move(value); }

private:
    std::string surroundUid_;
};

class TestcaseFEntry : public Testcase {
public:
    TestcaseFEntry() : Testcase(KindFunc) {}
};

class TestcaseSc : public Testcase {
public:
    TestcaseSc() : Testcase(KindCase) {}
};

class TestcaseStm : public Testcase {
public:
    TestcaseStm() : Testcase(KindStm) {}
    PropertyMap properties() const override;
    const std::string& stmNum() const { return stmNum_; }
    void setStmNum(std::string value) { stmNum_ = std::move(value); }
    // Number of statements of the block: -1 without stm_num, else its leading decimal number.
    int64_t statementWeight() const;

private:
    std::string stmNum_;
};

// Calls make with a null pointer to the class of the kind (0 to 7) and returns what it returns;
// for any other kind returns Result().
template <typename Result, typename Make> Result makeTestcase(int32_t kind, Make make) {
    switch (kind) {
    case KindRelOp:
        return make(static_cast<TestcaseRelOp*>(nullptr));
    case KindDiv:
        return make(static_cast<TestcaseDbz*>(nullptr));
    case KindCast:
        return make(static_cast<TestcaseDc*>(nullptr));
    case KindDec:
        return make(static_cast<TestcaseD*>(nullptr));
    case KindCond:
        return make(static_cast<TestcaseC*>(nullptr));
    case KindFunc:
        return make(static_cast<TestcaseFEntry*>(nullptr));
    case KindCase:
        return make(static_cast<TestcaseSc*>(nullptr));
    case KindStm:
        return make(static_cast<TestcaseStm*>(nullptr));
    default:
        return Result();
    }
}

// Room for a test case of any kind, made in place: test cases of all kinds can share one store
// of equal slots instead of a heap node each.
class TestcaseSlot {
public:
    // A test case of the kind (0 to 7); none for any other kind.
    explicit TestcaseSlot(int32_t kind)
        : testcase(makeTestcase<Testcase*>(kind, [this](auto* type) -> Testcase* {
              return new (bytes) std::remove_pointer_t<decltype(type)>();
          })) {}
    ~TestcaseSlot() {
        if (testcase)
            testcase->~Testcase();
    }
    TestcaseSlot(const TestcaseSlot&) = delete;
    TestcaseSlot& operator=(const TestcaseSlot&) = delete;

    // Null for a slot made for an unknown kind.
    Testcase* get() const { return testcase; }

private:
    static constexpr size_t size = std::max(
        {sizeof(TestcaseRelOp), sizeof(TestcaseDbz), sizeof(TestcaseDc), sizeof(TestcaseD),
         sizeof(TestcaseC), sizeof(TestcaseFEntry), sizeof(TestcaseSc), sizeof(TestcaseStm)});
    alignas(std::max_align_t) unsigned char bytes[size];
    Testcase* testcase;
};

#endif
