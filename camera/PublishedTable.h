// A lookup table that one thread rewrites while frame threads read it: two buffers and the index
// of the published one. The writer fills the idle buffer and publishes it with one store; a
// reader pins the published buffer for the length of one frame, and the writer never fills a
// buffer that is pinned. A frame thus reads one whole table, old or new, never a mix.
//
// Order: a reader loads the index, counts itself in on that buffer and loads the index again
// (retrying when it moved); the writer waits until the idle buffer has no reader, fills it and
// stores the index. All four steps are sequentially consistent, so a reader that saw the old
// index after counting itself in is seen by the writer's wait of the next update.
// Writers are one thread at a time (the window's thread); a pin is held only while a frame is
// computed, never across a wait for that thread.
#pragma once
#include <atomic>
#include <cstring>
#include <thread>
#include <type_traits>

namespace dv {

// One published buffer held for as long as the pin lives.
template <class Element>
class TablePin {
public:
    TablePin(const Element* data, std::atomic<int>* readers) : m_data(data), m_readers(readers) {}
    TablePin(TablePin&& other) noexcept : m_data(other.m_data), m_readers(other.m_readers) {
        other.m_readers = nullptr;
    }
    TablePin(const TablePin&) = delete;
    TablePin& operator=(const TablePin&) = delete;
    TablePin& operator=(TablePin&&) = delete;
    ~TablePin() {
        if (m_readers) m_readers->fetch_sub(1, std::memory_order_release);
    }
    const Element* get() const { return m_data; }

private:
    const Element* m_data;
    std::atomic<int>* m_readers;
};

// Table is an array type, e.g. uint16_t[1024] or uint8_t[4][256].
template <class Table>
class PublishedTable {
    static_assert(std::is_array_v<Table> && std::is_trivially_copyable_v<Table>);

public:
    using Element = std::remove_extent_t<Table>;

    PublishedTable() = default;
    // A copy is a snapshot of the published table.
    PublishedTable(const PublishedTable& other) { std::memcpy(m_buffers[0], other.Published(), sizeof(Table)); }
    // Assignment publishes the other's table through the idle buffer.
    PublishedTable& operator=(const PublishedTable& other) {
        if (this != &other) Update([&](Table& t) { std::memcpy(t, other.Published(), sizeof(Table)); });
        return *this;
    }

    // The published buffer, held until the pin goes; frame threads take one per frame.
    TablePin<Element> Pin() const {
        for (;;) {
            const int i = m_index.load();
            m_readers[i].fetch_add(1);
            if (m_index.load() == i) return TablePin<Element>(m_buffers[i], &m_readers[i]);
            m_readers[i].fetch_sub(1);
        }
    }

    // Fills the idle buffer (starting as a copy of the published one) and publishes it. Waits for
    // frames still reading the idle buffer from an earlier publication.
    template <class Fill>
    void Update(Fill&& fill) {
        const int current = m_index.load();
        const int idle = 1 - current;
        while (m_readers[idle].load() != 0) std::this_thread::yield();
        std::memcpy(m_buffers[idle], m_buffers[current], sizeof(Table));
        fill(m_buffers[idle]);
        m_index.store(idle);
    }

    // Set-up access to the published buffer (start-up, settings load, tests): not while frames
    // run, when Update and Pin are the only ways in.
    operator Element*() { return m_buffers[m_index.load()]; }
    operator const Element*() const { return Published(); }
    Element* begin() { return *this; }
    Element* end() { return begin() + std::extent_v<Table>; }

private:
    const Element* Published() const { return m_buffers[m_index.load()]; }

    Table m_buffers[2] = {};
    std::atomic<int> m_index{0};
    mutable std::atomic<int> m_readers[2] = {};
};

}  // namespace dv
