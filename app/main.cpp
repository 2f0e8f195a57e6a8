// TRX-Flux entry point, console form: reads each native data file named on the command line
// into the data model and prints each line's label; a file that cannot be read is reported
// with its name and the reason, and names of missing files are skipped without a message.
#include "survey/datafile.hpp"
#include "survey/trxdata.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    trx::T_TRXDATA data;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) continue;
        const trx::Status st = trx::read_data_file(name, data);
        if (!st.ok()) std::fprintf(stderr, "trx-flux: cannot read %s\n", st.message().c_str());
    }
    std::printf("Single Data\n");
    for (const auto& line : data.survey_lines()) std::printf("  %s\n", trx::line_label(*line).c_str());
    std::printf("Auto Data\n");
    for (const auto& line : data.base_lines()) std::printf("  %s\n", trx::line_label(*line).c_str());
    return 0;
}
