// reportgen: turns the analysis databank, the template report, the coverage dump and the
// test-case mapping into the analysis report.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "Generator.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "Parameter error." << std::endl;
        return 1;
    }
    std::ios::sync_with_stdio(false);
    // The generator and everything it builds live until the process ends: tearing down a big
    // model piece by piece would cost more than the whole run.
    static CGenerator* generator = nullptr;
    try {
        generator = new CGenerator(argv[1], argv[2], argv[3], argv[4], argv[5]);
        generator->generate();
        return 0;
    } catch (const std::exception& e) {
        const char* text = e.what();
        std::cerr << (text && *text ? text : "Unknown exception") << std::endl;
    } catch (const std::string& text) {
        std::cerr << text << std::endl;
    } catch (...) {
        std::cerr << "An unxepected error occurred." << std::endl;
    }
    return -1;
}
