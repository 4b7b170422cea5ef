#pragma once

#include <QString>

namespace kelvo::vars {

// What the graph table's page edits do to the graphs, one graph per page: the
// graph list answers them, so that the tables build graphs without knowing
// what a graph holds.
class GraphPages
{
public:
    virtual ~GraphPages() = default;
    virtual void clearPages() = 0;
    // A new graph for the page `caption`, its archive beside `workFile`.
    virtual void addPage(const QString &caption, const QString &workFile) = 0;
    virtual void deletePage(int index) = 0;
    virtual void movePage(int from, int to) = 0;
};

} // namespace kelvo::vars
