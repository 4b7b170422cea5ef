/*
 * Keeps, for each level, the minimum and maximum of every block of samples as values are appended,
 * and answers range queries from them. A sample's block at level k is its index shifted right by k
 * + kLeafShift. A new level starts only when the level below gets its second block, so each append
 * updates one block per level.
 */
#include "TrackSeries.h"

#include <algorithm>

namespace kelvo::graphs {

void TrackSeries::append(float v)
{
    const qsizetype i = m_values.size();
    m_values.append(v);
    for (size_t k = 0;; ++k) {
        if (k == m_levels.size()) {
            // A level starts when the one below gets its second block; its
            // first block then covers everything so far.
            if (k > 0 && m_levels[k - 1].min.size() < 2)
                break;
            Level level;
            if (k == 0) {
                level.min.push_back(v);
                level.max.push_back(v);
            } else {
                const Level &below = m_levels[k - 1];
                // below[1] already includes v, because the lower level was updated earlier in this
                // loop.
                level.min.push_back(std::min(below.min[0], below.min[1]));
                level.max.push_back(std::max(below.max[0], below.max[1]));
            }
            m_levels.push_back(std::move(level));
            break;
        }
        Level &level = m_levels[k];
        // Example: sample 40 is in block 2 at level 0 (16 samples each) and in block 1 at level 1
        // (32 each).
        const size_t block = size_t(i >> (k + kLeafShift));
        if (block == level.min.size()) {
            level.min.push_back(v);
            level.max.push_back(v);
        } else {
            level.min[block] = std::min(level.min[block], v);
            level.max[block] = std::max(level.max[block], v);
        }
    }
}

void TrackSeries::clear()
{
    m_values.clear();
    m_levels = {};
}

TrackSeries::Range TrackSeries::range(qsizetype from, qsizetype to) const
{
    Range r{m_values[from], m_values[from]};
    auto take = [&r](float lo, float hi) {
        r.min = std::min(r.min, lo);
        r.max = std::max(r.max, hi);
    };
    qsizetype a = from;
    qsizetype b = to + 1;
    constexpr qsizetype leaf = qsizetype(1) << kLeafShift;
    // Fewer than 32 samples are read directly.
    if (b - a < 2 * leaf) {
        for (; a < b; ++a)
            take(m_values[a], m_values[a]);
        return r;
    }
    // The ragged ends sample by sample, whole blocks from the summary, the
    // largest that fit (a bottom-up walk of a segment tree).
    for (; a & (leaf - 1); ++a)
        take(m_values[a], m_values[a]);
    while (b & (leaf - 1)) {
        --b;
        take(m_values[b], m_values[b]);
    }
    // Example: 5..100 reads samples 5..15 and 96..100 directly, then level-0 block 1 (16..31) and
    // level-1 blocks 1 and 2 (32..95).
    qsizetype l = a >> kLeafShift;
    qsizetype h = b >> kLeafShift;
    for (size_t k = 0; l < h; ++k) {
        const Level &level = m_levels[k];
        if (l & 1) {
            take(level.min[size_t(l)], level.max[size_t(l)]);
            ++l;
        }
        if (h & 1) {
            --h;
            take(level.min[size_t(h)], level.max[size_t(h)]);
        }
        l >>= 1;
        h >>= 1;
    }
    return r;
}

size_t TrackSeries::bytes() const
{
    size_t b = m_values.bytes() + m_levels.capacity() * sizeof(Level);
    for (const Level &level : m_levels)
        b += (level.min.capacity() + level.max.capacity()) * sizeof(float);
    return b;
}

} // namespace kelvo::graphs
