/*
 * Builds the sensors page: a six-row sensor table from TSensorGridModel, a read-only number field,
 * and one set of editors (kind radios, three property rows, wiring radios and a material combo)
 * that is rebound to the keys of the selected sensor. Selecting a row rebinds the editors, has the
 * model show that sensor, and enables the kind group and the apply button, which emits
 * applyRequested with the sensor index. Until a row is chosen the editors point at sensor 1's
 * keys, the kind group is disabled and the property group hidden; layoutProperties shows or hides
 * that group on each page change.
 */
#include "SensorsPageWidget.h"

#include "config/pages/GridModels.h"
#include "config/pages/SensorsPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace kelvo::gui {

using cfgpages::TSensorsPage;

namespace {
// The field names of the three property rows, combined with a sensor index by TSensorsPage::key.
const char *const kProperties[] = {"Rbegin", "Rline", "FValue"};
}

TSensorsPageWidget::TSensorsPageWidget(TSensorsPage &page, QWidget *parent) : TCfgPageWidget(page, parent), m_sensors(page)
{
    auto *layout = new QGridLayout(this);

    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("SGSens"));
    m_grid->setModel(new cfgpages::TSensorGridModel(page, m_grid));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setColumnWidth(0, 60);
    m_grid->setColumnWidth(1, 200);
    m_grid->resizeRowsToContents();
    // The header plus six rows plus the frame, so all six sensors show with the scroll bars off.
    m_grid->setFixedHeight(m_grid->horizontalHeader()->sizeHint().height() + 6 * m_grid->rowHeight(0) + 2 * m_grid->frameWidth());
    layout->addWidget(m_grid, 0, 0, 1, 3);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // selectSensor itself sets the grid's current index; the row check keeps that from
                // selecting the same sensor again.
                if (current.isValid() && current.row() != m_sensor)
                    selectSensor(current.row());
            });

    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("Номер")));
    m_number = new QLineEdit;
    m_number->setObjectName(QStringLiteral("EdNumSensor"));
    m_number->setReadOnly(true);
    m_number->setMaximumWidth(60);
    numberRow->addWidget(m_number);
    numberRow->addStretch();
    layout->addLayout(numberRow, 1, 0, 1, 3);

    // One editor for the selected sensor, bound to sensor 1's keys until a row is chosen.
    m_kind = binder().radios(TSensorsPage::key(0, "KindSensor"), QStringLiteral(" Тип датчика "));
    m_kind->setObjectName(QStringLiteral("RGrKindSensor"));
    layout->addWidget(m_kind, 2, 0, Qt::AlignTop);

    m_properties = new QGroupBox(QStringLiteral(" Исполнение "));
    auto *props = new QGridLayout(m_properties);
    // Same order as kProperties, so the edit for FValue is named EdTmax.
    const char *const names[] = {"EdRbegin", "EdRline", "EdTmax"};
    for (int i = 0; i < 3; ++i) {
        const QString key = TSensorsPage::key(0, kProperties[i]);
        QLabel *label = binder().label(key);
        QLineEdit *edit = binder().edit(key);
        edit->setObjectName(QString::fromLatin1(names[i]));
        // m_editors gathers every per-sensor control except the kind group, which bindSensor
        // rebinds on its own.
        m_editors << label << edit;
        // Labels and edits take rows 0, 2 and 4, leaving row 1 for the wiring group and row 3 for
        // the material combo.
        props->addWidget(label, 2 * i, 0);
        props->addWidget(edit, 2 * i, 1);
        if (i == 0) {
            m_wiring = binder().radios(TSensorsPage::key(0, "Byte[0]"), QStringLiteral(" Схема "), false);
            m_wiring->setObjectName(QStringLiteral("RGrLines"));
            m_editors << m_wiring;
            props->addWidget(m_wiring, 1, 0, 1, 2);
        }
        if (i == 1) {
            QComboBox *material = binder().combo(TSensorsPage::key(0, "Byte[1]"));
            material->setObjectName(QStringLiteral("CBMaterial"));
            m_editors << material;
            props->addWidget(material, 3, 0, 1, 2);
        }
    }
    layout->addWidget(m_properties, 2, 1, Qt::AlignTop);

    // Each sensor is an apply action of its own: the selected one is applied.
    m_apply = new QPushButton(QStringLiteral("Применить"));
    m_apply->setObjectName(QStringLiteral("Button27"));
    m_apply->setEnabled(false); // until a sensor row is selected
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // A negative m_sensor means no row has been chosen, and nothing is applied.
        if (m_sensor >= 0)
            emit applyRequested(m_sensor);
    });
    layout->addWidget(m_apply, 3, 2, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);

    connect(&page, &cfgpages::TCfgPage::changed, this, &TSensorsPageWidget::layoutProperties);
    // The editors start on sensor index 0 but stay disabled or hidden until a row is chosen.
    bindSensor(0);
    m_kind->setEnabled(false);
    m_properties->hide();
}

void TSensorsPageWidget::bindSensor(int s)
{
    binder().rebind(m_kind, TSensorsPage::key(s, "KindSensor"));
    for (QWidget *w : std::as_const(m_editors)) {
        const QString key = w->property("fieldKey").toString();
        // The part after the first '.' of the current key is taken as the field name and rejoined
        // with sensor s by TSensorsPage::key.
        binder().rebind(w, TSensorsPage::key(s, key.mid(key.indexOf(u'.') + 1).toLatin1().constData()));
    }
}

void TSensorsPageWidget::selectSensor(int s)
{
    // Only indices 0 to 5, the six table rows, are accepted.
    if (s < 0 || s > 5)
        return;
    m_sensor = s;
    bindSensor(s);
    m_number->setText(QString::number(s + 1));
    m_kind->setEnabled(true);
    m_apply->setEnabled(true);
    // This comes after the rebind, so the refresh it causes fills the controls from the new
    // sensor's fields.
    m_sensors.showSensor(s); // the record's values of that sensor; refreshes the binder
    const QModelIndex at = m_grid->model()->index(s, 1);
    // The grid is only moved when the selection came from elsewhere, which avoids a second
    // currentRowChanged.
    if (m_grid->currentIndex().row() != s)
        m_grid->setCurrentIndex(at);
}

void TSensorsPageWidget::recordShown()
{
    // After the whole record is shown again, the selected sensor's values are shown again too.
    if (m_sensor >= 0)
        m_sensors.showSensor(m_sensor);
}

void TSensorsPageWidget::layoutProperties()
{
    // Clamped to 0 so the model is asked about a valid sensor before any row is chosen; the group
    // stays hidden then because m_sensor is negative.
    const int s = std::max(m_sensor, 0);
    m_properties->setVisible(m_sensor >= 0 && m_sensors.propertyGroup(s) >= 0);
    m_properties->setTitle(m_sensors.propertyCaption(s));
}

} // namespace kelvo::gui
