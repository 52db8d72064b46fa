// The eight kinds of coverage items; each adds its own databank attributes and report keys.
#ifndef GOALCOV_REPORTGEN_TESTCASEKINDS_H
#define GOALCOV_REPORTGEN_TESTCASEKINDS_H

#include <memory>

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

// A new test case of the kind (0 to 7); null for any other kind.
std::unique_ptr<Testcase> createTestcase(int32_t kind);

#endif
