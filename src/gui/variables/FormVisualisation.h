#pragma once

#include "project/DeviceTables.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class QLabel;
class QWidget;

namespace kelvo {

class DeviceTasks;
class Operator;
class TGraphPage;
class TPribor;
class TVariableTableView;

// The visualisation window: the current device's variable table, watch table
// and graph table, one page each for the three visualisation modes
// ("Переменные", "Визуализация", "Графики"). Each page of the graph table is
// a graph: its toolbar, its plot and its track grid; the device's graph
// timer redraws the one on show.
class TFormVisualisation : public QObject
{
    Q_OBJECT

public:
    explicit TFormVisualisation(Operator &op, QObject *parent = nullptr);
    ~TFormVisualisation() override;

    enum Page { Variables = 0, Watch = 1, Graphs = 2 };
    // The widget of a mode; the main window places the three.
    QWidget *page(int i) const { return m_pages[size_t(i)]; }
    TVariableTableView &view(int i) const { return *m_views[size_t(i)]; }
    // Shows this device's tables (nullptr: none). Only the current device shows.
    void setDevice(TPribor *device);
    vars::DeviceTables *tables() const { return m_tables; }
    // The graph page i of the device on show (nullptr when there is none).
    TGraphPage *graphPage(int i) const;
    // Where the graphs' lines for the message list go (a failing archive write).
    void setLogLine(std::function<void(const QString &)> logLine) { m_logLine = std::move(logLine); }

private:
    void graphTicked();

    Operator &m_op;
    std::array<QWidget *, 3> m_pages{};
    std::array<TVariableTableView *, 3> m_views{};
    QPointer<vars::DeviceTables> m_tables;
    std::function<void(const QString &)> m_logLine;
};

// The configuration-table window: the configuration table of the current
// Dorvik or Ferrel, with its row buttons; their dialogs ask `tasks` for the command.
class TFormConfig : public QObject
{
    Q_OBJECT

public:
    TFormConfig(Operator &op, DeviceTasks &tasks, QObject *parent = nullptr);
    ~TFormConfig() override;

    QWidget *page() const { return m_page; }
    TVariableTableView &view() const { return *m_view; }
    void setDevice(TPribor *device);

private:
    Operator &m_op;
    DeviceTasks &m_tasks;
    QWidget *m_page;
    TVariableTableView *m_view;
    QLabel *m_title;
    TPribor *m_device = nullptr;
};

} // namespace kelvo
