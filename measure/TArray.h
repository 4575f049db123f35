// CTArray<T>: the growable array of the measurement items (points, values, row numbers, flags).
// It keeps no spare capacity: every change of length allocates a block of exactly the new length,
// zero-filled, and copies the kept elements. Functions return 1 on success, 0 on failure.
#pragma once
#include <cstring>
#include <new>
#include <type_traits>

template <class T>
class CTArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied and zero-filled as bytes");

public:
    T* m_pData = nullptr;  // null while the array has never held any element
    int m_nCount = 0;

    CTArray() = default;
    CTArray(const CTArray& other) {
        if (other.m_nCount > 0 && Grow(0, other.m_nCount))
            std::memcpy(m_pData, other.m_pData, sizeof(T) * other.m_nCount);
    }
    // Member-wise assignment of the items copies the pointer and count (the chain's copy insert
    // relies on it); the array itself is not assigned.
    CTArray& operator=(const CTArray&) = delete;
    ~CTArray() { Free(); }

    // Reallocates to m_nCount + n zeroed elements and copies the first `keep` of the old ones.
    int Grow(int keep, int n) {
        if (keep < 0 || keep > m_nCount || n < 0) return 0;
        long long total = static_cast<long long>(m_nCount) + n;
        if (total > kMaxElements) return 0;
        T* block = Allocate(static_cast<int>(total));
        if (!block) return 0;
        if (m_pData)
            for (int i = 0; i < keep; ++i) block[i] = m_pData[i];
        delete[] m_pData;
        m_pData = block;
        m_nCount = static_cast<int>(total);
        return 1;
    }

    // Makes index i valid: grows by m_nCount + i elements when i is not below the count (an empty
    // array by i + 1, since m_nCount + i would leave index i outside it).
    int EnsureIndex(int i) {
        if (i < 0) return 0;
        if (m_pData && i < m_nCount) return 1;
        const long long more = m_nCount > 0 ? static_cast<long long>(m_nCount) + i : static_cast<long long>(i) + 1;
        if (more > 0x7FFFFFFF) return 0;
        return Grow(m_nCount, static_cast<int>(more));
    }

    // Removes n elements from index i.
    int RemoveAt(int i, int n) {
        if (!m_pData || i < 0 || i >= m_nCount || n < 0) return 0;
        if (n > m_nCount - i) n = m_nCount - i;
        int remaining = m_nCount - n;
        T* block = Allocate(remaining);
        if (!block) return 0;
        if (i > 0) std::memcpy(block, m_pData, sizeof(T) * i);
        if (remaining > i) std::memcpy(block + i, m_pData + i + n, sizeof(T) * (remaining - i));
        delete[] m_pData;
        m_pData = block;
        m_nCount = remaining;
        return 1;
    }

    void Free() {
        delete[] m_pData;
        m_pData = nullptr;
        m_nCount = 0;
    }

    T& operator[](int i) { return m_pData[i]; }
    const T& operator[](int i) const { return m_pData[i]; }

private:
    static constexpr long long kMaxElements = 0x7FFFFFFF / static_cast<long long>(sizeof(T));

    // A block of n zeroed elements; an empty array keeps a (one-element) block so that its pointer
    // stays non-null, as after removing the last element.
    static T* Allocate(int n) {
        int size = n > 0 ? n : 1;
        T* block = new (std::nothrow) T[size];
        if (block) std::memset(static_cast<void*>(block), 0, sizeof(T) * size);
        return block;
    }
};

// A point of two doubles in picture pixels.
struct DPOINT {
    double x;
    double y;
};
