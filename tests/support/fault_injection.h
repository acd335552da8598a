// Counts the platform calls a piece of code makes and fails the N-th of them,
// once or from then on, by swapping the entries of the platform table.
#pragma once

#include <memory>
#include <string>
#include <vector>

enum class FaultMode { Once, FromThenOn };

class FaultInjector {
public:
    // fail_at 0 only counts. `only` names one entry (such as "open_existing_file") to
    // count and fail alone; empty counts every entry that can fail but
    // storage: the file search, opens, seeks, reads, writes, closes, the
    // exit hook, the console and the code-page conversions. Each fails as
    // its platform call does, with the reason such a call gives.
    FaultInjector(int fail_at, FaultMode mode, std::string only = {});
    ~FaultInjector();  // puts every entry back
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    static int calls();                             // counted so far
    static std::vector<std::string> failed_calls();  // entry names, in order

private:
    struct StandIns;
    std::unique_ptr<StandIns> stand_ins_;
};
