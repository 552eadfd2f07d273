#pragma once

// Chooses, per request, the fault a resource suffers (from the --fault options).
//
// A fault named after the exact resource wins over one for "*". A fault limited with "@N"
// covers the first N requests of each resource it applies to, and one limited with "@M-N"
// its M-th to N-th, counted per resource name; outside them the resource behaves normally.
// The counters are shared by every listener and safe to use from many request threads at
// once.

#include "stuboptions.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

class FaultTable {
public:
    explicit FaultTable(std::map<std::string, Fault> faults) : m_faults(std::move(faults)) {}

    // Counts one more request of `name` and returns the fault it gets, or nullptr for a
    // normal reply. The pointer stays valid for the life of the table.
    const Fault* next(const std::string& name);

private:
    std::map<std::string, Fault> m_faults;
    std::mutex m_mutex;
    std::map<std::string, long long> m_counts;
};
