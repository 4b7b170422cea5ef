#pragma once

#include <QList>

namespace kelvo {

struct WorkFileContext;

// The work-file tabs as the person uses them: showing a file makes its device
// current and switches the window's mode; a tab closes after its question;
// while a device is marked, only its own tabs may come to the front.
class WorkTabsController
{
public:
    explicit WorkTabsController(WorkFileContext &ctx) : m_ctx(ctx) {}

    // Shows an open work file: its device current, its mode, its tab in front.
    void viewWorkFile(int tag);
    // `bulk`: closed with its device or its project, without the questions.
    bool closeTab(int index, bool bulk = false);
    void closeAllTabs();
    // Every tab of a file, without the questions.
    void closeTabsOf(int tag);
    bool activateTab(int index);            // the person chose a tab
    bool tabAllowed(int index) const;       // tabs of other devices than the marked one are locked
    void keepTabAllowed();

private:
    WorkFileContext &m_ctx;
};

} // namespace kelvo
