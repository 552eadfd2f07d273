/*
 * Counts the request under the lock, looks for the name and then for "*", and returns the fault
 * while the count is in range.
 */
#include "faulttable.h"

const Fault* FaultTable::next(const std::string& name) {
    std::lock_guard lock(m_mutex);
    const long long count = ++m_counts[name];
    auto it = m_faults.find(name);
    if (it == m_faults.end()) {
        it = m_faults.find("*");
    }
    if (it == m_faults.end()) {
        return nullptr;
    }
    const Fault& fault = it->second;
    const bool inRange = count >= fault.first && (fault.limit < 0 || count <= fault.limit);
    return inRange ? &fault : nullptr;
}
