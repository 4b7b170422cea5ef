#pragma once

#include <QtGlobal>

#include <vector>

namespace kelvo::graphs {

// Append-only storage in chunks of 4096: growing never copies what is there
// and never holds more than one chunk unused, so a week of samples costs
// what it holds and an append costs the same at the first sample and the
// millionth.
template <typename T>
class ChunkedArray
{
public:
    static constexpr int kShift = 12;
    static constexpr qsizetype kChunk = qsizetype(1) << kShift;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const T &operator[](qsizetype i) const { return m_chunks[size_t(i >> kShift)][size_t(i & (kChunk - 1))]; }
    const T &back() const { return m_chunks.back().back(); }
    void append(const T &v)
    {
        if ((m_size & (kChunk - 1)) == 0) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(size_t(kChunk));
        }
        m_chunks.back().push_back(v);
        ++m_size;
    }
    void clear()
    {
        m_chunks = {};
        m_size = 0;
    }
    size_t bytes() const
    {
        size_t b = m_chunks.capacity() * sizeof(std::vector<T>);
        for (const std::vector<T> &c : m_chunks)
            b += c.capacity() * sizeof(T);
        return b;
    }

private:
    std::vector<std::vector<T>> m_chunks;
    qsizetype m_size = 0;
};

// The samples of one track, with the minimum and maximum of every block of
// 16 samples, of every 32, 64 and so on, kept up to date as samples arrive.
// The minimum and maximum of any range then costs a few dozen reads however
// long the range is: drawing a week of samples reads the summary, not the
// samples, and a one-second spike still shows in the column that holds it.
class TrackSeries
{
public:
    static constexpr int kLeafShift = 4; // the finest summary block: 16 samples

    struct Range
    {
        float min = 0;
        float max = 0;
    };

    qsizetype size() const { return m_values.size(); }
    float operator[](qsizetype i) const { return m_values[i]; }
    float back() const { return m_values.back(); }
    void append(float v);
    void clear();
    // Minimum and maximum of the samples from..to (both included, from <= to < size()).
    Range range(qsizetype from, qsizetype to) const;
    size_t bytes() const;

private:
    struct Level
    {
        std::vector<float> min, max;
    };
    ChunkedArray<float> m_values;
    std::vector<Level> m_levels; // level k: blocks of 2^(k + kLeafShift) samples
};

} // namespace kelvo::graphs
