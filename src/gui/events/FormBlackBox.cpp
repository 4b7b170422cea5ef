/*
 * Shows one event file as a table through the current filter and offers the filter dialog, a
 * device read request and a CSV export. loadFile and showRecords remember the file and send the
 * records to present. present builds the view with FillSG and updates the model, the two text
 * lines and the export button from it. The filter dialog writes its result into m_filter through
 * filterChanged, and every time the dialog closes the remembered file is read again. Messages and
 * the save dialog go to the Operator passed in, or to a GuiOperator owned by the form when none is
 * given.
 */
#include "FormBlackBox.h"

#include "FormTuneEvents.h"
#include "events/EventFile.h"
#include "events/EventRead.h"
#include "events/EventTableModel.h"
#include "events/EventView.h"
#include "project/Project.h"
#include "shell/GuiOperator.h"
#include "text/SafeSave.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace kelvo {

using namespace events;

// When op is null, the form creates and owns a GuiOperator, so m_op is never null after
// construction.
TFormBlackBox::TFormBlackBox(Operator *op, QWidget *parent) : QWidget(parent)
{
    if (!op) {
        m_ownOperator = std::make_unique<GuiOperator>(this);
        op = m_ownOperator.get();
    }
    m_op = op;
    setObjectName(QStringLiteral("FormBlackBox"));
    setWindowTitle(QStringLiteral(" Zelvar   Черный ящик"));

    m_summary = new QLabel(viewtexts::kNotLoaded, this);
    m_summary->setObjectName(QStringLiteral("LabelSummary"));
    m_summary->setWordWrap(true);
    m_filterLine = new QLabel(this);
    m_filterLine->setObjectName(QStringLiteral("LabelFilter"));
    auto *tune = new QPushButton(QStringLiteral("Настройка фильтра"), this);
    tune->setObjectName(QStringLiteral("ButtonTuneFilter"));
    m_read = new QPushButton(QStringLiteral("Считать из прибора"), this);
    m_read->setObjectName(QStringLiteral("ButtonReadEvents"));
    m_read->setEnabled(false);
    m_block = new QSpinBox(this);
    m_block->setObjectName(QStringLiteral("SpinReadBlock"));
    // The spin box keeps the block size between 1 and kMaxBlock, and readRequested callers read it
    // back through readBlock.
    m_block->setRange(1, kMaxBlock);
    m_block->setValue(1);
    m_block->setPrefix(QStringLiteral("записей в запросе: "));
    m_block->setToolTip(QStringLiteral("1 - по одной записи, как читает прибор; до 27 записей за один запрос - быстрее"));

    auto *top = new QHBoxLayout;
    auto *lines = new QVBoxLayout;
    lines->addWidget(m_summary);
    lines->addWidget(m_filterLine);
    top->addLayout(lines, 1);
    top->addWidget(tune);
    top->addWidget(m_read);
    top->addWidget(m_block);

    // The model is created before the table is set up, because the column widths below are indexed
    // by the model's column enum.
    m_model = new EventTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("SGEvents"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6); // a line a row, as a grid has
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(true); // Tab moves between the cells and never out of the table
    for (int c = 0; c < EventTableModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, EventTableModel::kWidths[c]);

    m_export = new QPushButton(QStringLiteral("Экспорт в CSV"), this);
    m_export->setObjectName(QStringLiteral("ButtonExportCsv"));
    // Export stays disabled until present shows a view in the Shown state.
    m_export->setEnabled(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_export);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    // The dialog is created once and reused. Its filter is set again before each show, so it
    // always opens on m_filter.
    m_dialog = new TFormTuneEvents(this);
    m_dialog->setFilter(m_filter);
    connect(tune, &QPushButton::clicked, this, &TFormBlackBox::showFilterDialog);
    connect(m_read, &QPushButton::clicked, this, &TFormBlackBox::readRequested);
    connect(m_export, &QPushButton::clicked, this, [this] { exportCsv(); });
    // m_filter is updated before the signal is passed on, and before the dialog's finished signal
    // triggers the reload that uses it.
    connect(m_dialog, &TFormTuneEvents::filterChanged, this, [this](const EventFilter &f) {
        m_filter = f;
        emit filterChanged(f);
    });
    // The dialog closes with both "Да" and "Отмена", and both lead to onDialogClosed.
    connect(m_dialog, &QDialog::finished, this, &TFormBlackBox::onDialogClosed);
}

// The destructor is defined here, where GuiOperator is a complete type, as std::unique_ptr
// requires.
TFormBlackBox::~TFormBlackBox() = default;

// m_file is set before the read, so reload retries the same path even after a failed read.
bool TFormBlackBox::loadFile(const QString &path)
{
    m_file = path;
    QString error;
    // When the read fails, records is empty and error holds the text that the summary line then
    // shows.
    const auto records = readEventFile(path, &error);
    if (!records) {
        showError(error);
        return false;
    }
    present(*records);
    return true;
}

// No file is read here; the records are taken as given and filtered with the current m_filter.
void TFormBlackBox::showRecords(const QString &path, const QList<TEventRecord> &records)
{
    m_file = path;
    present(records);
}

// With no remembered file, for example before the first load or after clear, this does nothing.
void TFormBlackBox::reload()
{
    if (!m_file.isEmpty())
        loadFile(m_file);
}

void TFormBlackBox::clear()
{
    m_file.clear();
    m_model->setView(EventViewData{});
    m_summary->setText(viewtexts::kNotLoaded);
    m_filterLine->clear();
    m_export->setEnabled(false);
}

// The view state decides both the export button and the initial selection; any other state leaves
// export disabled.
void TFormBlackBox::present(const QList<TEventRecord> &records)
{
    const EventViewData view = FillSG(records, m_filter);
    m_model->setView(view);
    m_summary->setText(view.summary);
    m_filterLine->setText(view.filterLine);
    m_export->setEnabled(view.state == EventViewData::State::Shown);
    // The first row's Source cell becomes current, so keyboard navigation starts at the top of the
    // table.
    if (view.state == EventViewData::State::Shown)
        m_table->setCurrentIndex(m_model->index(0, EventTableModel::Source));
}

void TFormBlackBox::showError(const QString &text)
{
    EventViewData none;
    none.state = EventViewData::State::NoneKept; // the rows stay, emptied
    m_model->setView(none);
    m_summary->setText(text);
    m_filterLine->clear();
    m_export->setEnabled(false);
}

void TFormBlackBox::setFilter(const EventFilter &filter)
{
    // Only the stored filter and the dialog change; the table keeps its rows until the next load
    // or reload.
    m_filter = filter.withValidInterval();
    m_dialog->setFilter(m_filter);
}

void TFormBlackBox::showFilterDialog()
{
    m_dialog->setFilter(m_filter);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

// The table is reloaded on every close, so the shown rows always match m_filter, whether the
// dialog was accepted or cancelled.
void TFormBlackBox::onDialogClosed(int result)
{
    reload();
    if (result == QDialog::Accepted && isVisible())
        m_table->setFocus();
}

int TFormBlackBox::readBlock() const
{
    return m_block->value();
}

void TFormBlackBox::setReadBlock(int block)
{
    m_block->setValue(block);
}

void TFormBlackBox::setReadEnabled(bool enabled)
{
    m_read->setEnabled(enabled);
}

QString TFormBlackBox::summaryText() const
{
    return m_summary->text();
}

QString TFormBlackBox::filterText() const
{
    return m_filterLine->text();
}

// The CSV is built from the model's current view, so it holds exactly what the table shows,
// filtered.
bool TFormBlackBox::exportCsv(const QString &path, QString *error) const
{
    return saveFileSafely(path, eventsCsv(m_model->view()), error);
}

bool TFormBlackBox::exportCsv()
{
    // Without a shown view there is nothing to export, and no dialog opens.
    if (m_model->view().state != EventViewData::State::Shown)
        return false;
    // The proposed name sits beside the loaded file with a .csv extension; for example
    // "/data/log.2.evt" gives "/data/log.2.csv". With no file, no name is proposed.
    const QString proposed = m_file.isEmpty() ? QString() : QFileInfo(m_file).path() + QLatin1Char('/') + QFileInfo(m_file).completeBaseName() + QStringLiteral(".csv");
    const auto chosen = chooseSaveTarget(*m_op, QStringLiteral("Экспорт в CSV"), QStringLiteral("Файлы CSV (*.csv)|*.csv"), proposed);
    // A cancelled save dialog returns false and shows no message.
    if (!chosen)
        return false;
    const QString path = *chosen;
    QString error;
    if (!exportCsv(path, &error)) {
        // The failure text joins the path and the writer's error on two lines.
        m_op->inform(QStringLiteral("Ошибка сохранения файла ") + path + QStringLiteral("\r\n") + error);
        return false;
    }
    return true;
}

} // namespace kelvo
