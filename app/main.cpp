// TRX-Flux entry point, console form: without arguments it loads the generated sample survey
// into the data model and prints each line's label; files named on the command line are
// reported as not yet readable.
#include "survey/trxdata.hpp"
#include "tools/sample_survey.hpp"

#include <cstdio>
#include <new>

int main(int argc, char** argv) {
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            std::printf("%s: reading native data files is not available yet\n", argv[i]);
        }
        return 0;
    }

    trx::T_TRXDATA data;
    try {
        if (!data.add_records(trx::make_sample_survey())) {
            std::fprintf(stderr, "trx-flux: out of memory while loading the sample survey\n");
            return 1;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "trx-flux: out of memory while making the sample survey\n");
        return 1;
    }
    std::printf("Single Data\n");
    for (const auto& line : data.survey_lines()) std::printf("  %s\n", trx::line_label(*line).c_str());
    std::printf("Auto Data\n");
    for (const auto& line : data.base_lines()) std::printf("  %s\n", trx::line_label(*line).c_str());
    return 0;
}
