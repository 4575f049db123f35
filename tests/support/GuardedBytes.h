// Bytes against an inaccessible page, for checks that a kernel reads and writes nothing past
// its data.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Bytes that end right before a page the process may not touch (or, with Side::kBefore, start
// right after one): a read or write one byte past their end (before their start) faults.
class GuardedBytes {
public:
    enum class Side { kAfter, kBefore };

    explicit GuardedBytes(size_t size, Side side = Side::kAfter) {
        SYSTEM_INFO si{};
        GetSystemInfo(&si);
        const size_t page = si.dwPageSize, pages = (size + page - 1) / page;
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, (pages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!base_) return;
        DWORD old = 0;
        if (side == Side::kBefore) {
            if (VirtualProtect(base_, page, PAGE_NOACCESS, &old)) data_ = base_ + page;
        } else if (VirtualProtect(base_ + pages * page, page, PAGE_NOACCESS, &old)) {
            data_ = base_ + pages * page - size;
        }
    }
    ~GuardedBytes() {
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    uint8_t* data() const { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};
