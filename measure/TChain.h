// CTChain<T>: the doubly linked list of the measurement subsystem, driven through a cursor. The
// links live in the stored objects themselves (T has m_pPrev and m_pNext, and m_nId for the
// lookups by id). The chain owns its nodes: removing a node deletes it. Walks never use m_pHead:
// the first node is found by following previous links from the cursor, the last by next links.
#pragma once
#include <new>

// How a node is destroyed; the measurement items overload it with their own DeleteItem.
template <class T>
inline void DeleteChainNode(T* node) {
    delete node;
}
// How a node is copied for the copy inserts: the whole record; the measurement items overload it
// with a deep copy of their class.
template <class T>
inline T* CopyChainNode(const T& value) {
    return new (std::nothrow) T(value);
}

template <class T>
class CTChain {
public:
    T* m_pCur = nullptr;   // null only when the chain is empty
    T* m_pHead = nullptr;
    T* m_pTail = nullptr;
    int m_nCount = 0;

    CTChain() = default;
    CTChain(const CTChain&) = delete;
    CTChain& operator=(const CTChain&) = delete;
    virtual ~CTChain() { RemoveAll(); }

    // Appends the node after the last one; the chain owns it from then on.
    virtual int Add(T* node) {
        if (!node) return 0;
        ToLast();
        return InsertAfter(node);
    }
    // Appends a copy of the value after the last node.
    virtual int AddCopy(const T& value) {
        ToLast();
        return InsertCopyAfter(value);
    }
    // Links the node after the cursor; the cursor moves to it.
    virtual int InsertAfter(T* node) {
        if (!node) return 0;
        node->m_pPrev = m_pCur;
        node->m_pNext = m_pCur ? m_pCur->m_pNext : nullptr;
        if (node->m_pNext) node->m_pNext->m_pPrev = node;
        if (m_pCur) m_pCur->m_pNext = node;
        if (!node->m_pPrev) m_pHead = node;
        if (!node->m_pNext) m_pTail = node;
        m_pCur = node;
        ++m_nCount;
        return 1;
    }
    // Links a copy of the value after the cursor; the copy shares nothing with the value.
    virtual int InsertCopyAfter(const T& value) {
        T* node = CopyChainNode(value);
        if (!node) return 0;
        node->m_pPrev = node->m_pNext = nullptr;
        return InsertAfter(node);
    }

    // Deletes the node at the cursor; the cursor moves to the next node, else to the previous one.
    int RemoveAt() {
        T* node = m_pCur;
        if (!node) return 0;
        T* prev = node->m_pPrev;
        T* next = node->m_pNext;
        if (prev) prev->m_pNext = next;
        if (next) next->m_pPrev = prev;
        if (m_pHead == node) m_pHead = next;
        if (m_pTail == node) m_pTail = prev;
        m_pCur = next ? next : prev;
        --m_nCount;
        if (!m_pCur) {
            m_nCount = 0;
            m_pHead = m_pTail = nullptr;
        }
        DeleteChainNode(node);
        return 1;
    }

    void RemoveAll() {
        while (m_pCur) RemoveAt();
    }

    // Cursor to entry i (from 0). 0 when the chain is empty or i runs past the end (the cursor then
    // stays on the last node).
    int SetPos(int i) {
        if (!ToFirst()) return 0;
        if (i < 0) return 0;
        for (int k = 0; k < i; ++k) {
            if (!m_pCur->m_pNext) return 0;
            m_pCur = m_pCur->m_pNext;
        }
        return 1;
    }

    // 1 with the cursor on the node of that id; else 0 with the cursor on the last node.
    int FindById(int id) {
        if (!ToFirst()) return 0;
        for (;;) {
            if (m_pCur->m_nId == id) return 1;
            if (!m_pCur->m_pNext) return 0;
            m_pCur = m_pCur->m_pNext;
        }
    }
    T* GetById(int id) { return FindById(id) ? m_pCur : nullptr; }
    int RemoveById(int id) { return FindById(id) ? RemoveAt() : 0; }

    // Cursor to the first / last node; 0 for an empty chain.
    int ToFirst() {
        if (!m_pCur) return 0;
        while (m_pCur->m_pPrev) m_pCur = m_pCur->m_pPrev;
        return 1;
    }
    int ToLast() {
        if (!m_pCur) return 0;
        while (m_pCur->m_pNext) m_pCur = m_pCur->m_pNext;
        return 1;
    }
};
