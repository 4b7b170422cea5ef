#pragma once

#include "events/EventFilter.h"
#include "events/EventRecord.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace kelvo {

class GuiOperator;
class Operator;
class TFormTuneEvents;
namespace events {
class EventTableModel;
}

// The events view, " Zelvar   Черный ящик": the records of one event file,
// newest first, through the group and time filter, with the summary and
// filter lines above the table. It remembers the file it shows, so that the
// filter dialog reloads it when it closes.
class TFormBlackBox : public QWidget
{
    Q_OBJECT
public:
    // `op` (not owned) takes the messages and the file dialog of the CSV
    // export; message boxes when none is given.
    explicit TFormBlackBox(Operator *op = nullptr, QWidget *parent = nullptr);
    ~TFormBlackBox() override;

    // FillSG: load, filter, sort and show a file. False when it cannot be
    // read: the summary line then says why and the table is cleared.
    bool loadFile(const QString &path);
    // The same for records already read from `path`.
    void showRecords(const QString &path, const QList<events::TEventRecord> &records);
    // The remembered file again (after the filter changed); nothing before the first file.
    void reload();
    // Back to the state before the first file (the project closed, the file removed).
    void clear();
    QString fileName() const { return m_file; }

    const events::EventFilter &filter() const { return m_filter; }
    void setFilter(const events::EventFilter &filter); // the settings' filter; no reload
    TFormTuneEvents *filterDialog() const { return m_dialog; }
    void showFilterDialog(); // "Настройка фильтра" and the main menu's "Фильтр событий"

    // The faster read offered here: records per memory read, 1..27.
    int readBlock() const;
    void setReadBlock(int block);
    void setReadEnabled(bool enabled); // "Считать из прибора": only with the device marked and connected

    // "Экспорт в CSV": the table as shown, to a file the person chooses.
    bool exportCsv();
    bool exportCsv(const QString &path, QString *error = nullptr) const;

    QTableView *table() const { return m_table; }
    events::EventTableModel &model() const { return *m_model; }
    QString summaryText() const;
    QString filterText() const;

signals:
    void readRequested(); // "Считать из прибора" with readBlock() records per request
    void filterChanged(const kelvo::events::EventFilter &filter); // "Да" in the filter dialog: store it

private:
    void present(const QList<events::TEventRecord> &records);
    void showError(const QString &text);
    void onDialogClosed(int result);

    std::unique_ptr<GuiOperator> m_ownOperator;
    Operator *m_op;
    events::EventFilter m_filter;
    QString m_file;
    events::EventTableModel *m_model;
    QTableView *m_table;
    QLabel *m_summary;
    QLabel *m_filterLine;
    QPushButton *m_read;
    QSpinBox *m_block;
    QPushButton *m_export;
    TFormTuneEvents *m_dialog;
};

} // namespace kelvo
