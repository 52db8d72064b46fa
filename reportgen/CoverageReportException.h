// The one exception type of reportgen: every failure of the readers, the model and the report
// writer travels in it to main, which prints its text.
#ifndef GOALCOV_REPORTGEN_COVERAGEREPORTEXCEPTION_H
#define GOALCOV_REPORTGEN_COVERAGEREPORTEXCEPTION_H

#include <exception>
#include <string>

class ECoverageReportException : public std::exception {
public:
    ECoverageReportException() = default;
    explicit ECoverageReportException(std::string message) : message(std::move(message)) {}
    ECoverageReportException(const ECoverageReportException&) = default;
    ECoverageReportException& operator=(const ECoverageReportException&) = default;
    ~ECoverageReportException() override = default;

    const char* what() const noexcept override { return message.c_str(); }
    std::string getMessage() const { return message; }

private:
    std::string message;
};

#endif
