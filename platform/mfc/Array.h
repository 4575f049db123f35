// CArray: a growable array of values under the MFC name (CArray<int> and the like). Indexes are
// checked: an index outside the array is a programming error and stops the program at once
// instead of reading or writing beside the elements.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;

    INT_PTR GetSize() const { return (INT_PTR)m_items.size(); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_items.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // New elements are value-initialised (0 for numbers); growBy is accepted and not needed.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        (void)growBy;
        if (newSize < 0) std::abort();
        m_items.resize((size_t)newSize);
    }
    void RemoveAll() { m_items.clear(); }
    void FreeExtra() { m_items.shrink_to_fit(); }

    const TYPE& GetAt(INT_PTR index) const { return m_items[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_items[Checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE value) { m_items[Checked(index)] = value; }
    TYPE& ElementAt(INT_PTR index) { return GetAt(index); }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return GetAt(index); }
    const TYPE* GetData() const { return m_items.data(); }
    TYPE* GetData() { return m_items.data(); }

    // Grows the array when index is at or past its end.
    void SetAtGrow(INT_PTR index, ARG_TYPE value) {
        if (index < 0) std::abort();
        if (index >= GetSize()) SetSize(index + 1);
        m_items[(size_t)index] = value;
    }
    INT_PTR Add(ARG_TYPE value) {
        m_items.push_back(value);
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& other) {
        const INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other) { m_items = other.m_items; }
    // Inserts count copies at index; an index at or past the end grows the array first.
    void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1) {
        if (index < 0 || count < 0) std::abort();
        if (index > GetSize()) SetSize(index);
        m_items.insert(m_items.begin() + index, (size_t)count, value);
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        if (count < 0 || index < 0 || index + count > GetSize()) std::abort();
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

private:
    size_t Checked(INT_PTR index) const {
        if (index < 0 || index >= GetSize()) std::abort();
        return (size_t)index;
    }
    std::vector<TYPE> m_items;
};
