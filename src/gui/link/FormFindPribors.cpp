/*
 * Builds the device-search window and keeps it in step with a DeviceSearch that it holds by
 * reference and does not own. The window has check boxes for formats and rates, a radio group for
 * the kind of search, a result tree and buttons. The choices are loaded through SearchChoices at
 * construction and saved on close, and plan() joins them with any shorter address lists to form
 * what Start hands to StartSearch. Three things run tick(): a 300 ms timer, every choice toggle
 * and the search's changed signal. tick() polls the search, refreshes the time and count labels
 * and re-enables controls, and changed also updates the tree in place through syncTree and
 * syncPair.
 */
#include "FormFindPribors.h"

#include "Operator.h"
#include "shell/GuiOperator.h"
#include "shell/SmallWindows.h"
#include "search/DeviceSearch.h"
#include "settings/ConnectSettings.h"
#include "text/SafeSave.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo {
namespace {

// Which pair and which device of it a device's line shows.
constexpr int kPairRole = Qt::UserRole;
// Only device lines set these roles. syncPair and deviceOf use a valid kDeviceRole to tell a
// device line from a detail, probe or refusal line.
constexpr int kDeviceRole = Qt::UserRole + 1;

// The button is made without a parent; the layouts built in the constructor reparent it to the
// window.
QPushButton *button(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTreeWidgetItem *textItem(const QString &text)
{
    return new QTreeWidgetItem(QStringList{text});
}

// Red marks the lines syncPair adds after the finds: a refused line setting, or the probe under
// way.
void paintRed(QTreeWidgetItem *item)
{
    item->setForeground(0, QColor(Qt::red));
}

} // namespace

// The search, settings and operator are kept as references, so they must outlive the window.
// Qt::Tool with the stay-on-top hint keeps the window above the others.
TFormFindPribors::TFormFindPribors(DeviceSearch &search, const ConnectSettings &settings, Operator &op, const QString &appDir,
                                   QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_search(search), m_connect(settings), m_op(op), m_appDir(appDir)
{
    setObjectName(QStringLiteral("FormFindPribors"));
    updateCaption();

    auto *formatBox = new QGroupBox(QStringLiteral("Формат"));
    auto *formatLayout = new QVBoxLayout(formatBox);
    // Box i stands for formatList()[i]. choices() and setChoices() depend on m_formats keeping
    // that same index.
    for (int i = 0; i < SearchChoices::kFormats; ++i) {
        const SearchChoices::Format &f = SearchChoices::formatList()[size_t(i)];
        auto *c = new QCheckBox(QString::fromUtf8(f.caption));
        c->setObjectName(QString::fromLatin1(f.key));
        m_formats[size_t(i)] = c;
        formatLayout->addWidget(c);
    }
    auto *rateBox = new QGroupBox(QStringLiteral("Скорость"));
    auto *rateLayout = new QGridLayout(rateBox);
    for (int i = 0; i < SearchChoices::kRates; ++i) {
        const int rate = SearchChoices::rateList()[size_t(i)].first;
        auto *c = new QCheckBox(QString::number(rate));
        c->setObjectName(QStringLiteral("Rate%1").arg(rate));
        m_rates[size_t(i)] = c;
        // Rates fill columns of five, with entry i at row i % 5 and column i / 5. For example, the
        // seventh rate (i = 6) goes to row 1, column 1.
        rateLayout->addWidget(c, i % 5, i / 5);
    }
    auto *kindBox = new QGroupBox(QStringLiteral("Тип поиска"));
    auto *kindLayout = new QVBoxLayout(kindBox);
    m_kind = new QButtonGroup(this);
    // There are three kinds, with button ids 0 to 2. setChoices clamps into this range, and
    // choices() maps "none checked" (-1) to 0.
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(SearchChoices::kindCaptions()[i]);
        r->setObjectName(QStringLiteral("Kind%1").arg(i));
        m_kind->addButton(r, i);
        kindLayout->addWidget(r);
    }
    // While a search runs, these boxes are disabled as a whole by updateControls.
    m_choiceBoxes = {formatBox, rateBox, kindBox};

    auto *timeCaption = new QLabel(QStringLiteral("Время поиска"));
    m_time = new QLabel;
    m_time->setObjectName(QStringLiteral("SearchTime"));
    m_count = new QLabel(QStringLiteral("Обнаружено приборов: 0"));
    m_count->setObjectName(QStringLiteral("FoundCount"));

    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("ResultTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(320);
    // A change of the current line decides again whether "Добавить в проект" is enabled.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TFormFindPribors::updateControls);

    m_start = button(QStringLiteral("Старт"), "BtnStart");
    m_stop = button(QStringLiteral("Стоп"), "BtnStop");
    m_close = button(QStringLiteral("Закрыть"), "BtnClose");
    m_add = button(QStringLiteral("Добавить в проект"), "BtnAddToProject");
    m_save = button(QStringLiteral("Сохранить список..."), "BtnSaveList");
    connect(m_start, &QPushButton::clicked, this, &TFormFindPribors::start);
    // Stop only asks the search to end. The tree's final state comes later, through the stopped
    // signal and searchStopped.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_search.StopSearch();
        updateControls();
    });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Lines that hold no device (begin, end, pair lines) give null here, so the click does
        // nothing.
        if (const FoundDevice *d = deviceOf(m_tree->currentItem()))
            emit addRequested(*d);
    });
    connect(m_save, &QPushButton::clicked, this, &TFormFindPribors::chooseAndSaveList);

    auto *left = new QVBoxLayout;
    left->addWidget(formatBox);
    left->addWidget(rateBox);
    left->addWidget(kindBox);
    auto *time = new QHBoxLayout;
    time->addWidget(timeCaption);
    time->addWidget(m_time, 1);
    left->addLayout(time);
    left->addWidget(m_count);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(m_tree, 1);
    auto *found = new QHBoxLayout;
    found->addWidget(m_add);
    found->addWidget(m_save);
    found->addStretch();
    right->addLayout(found);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    // The stored choices are applied before the toggled signals are connected, so loading them
    // does not run tick once per box; setChoices ends with a single tick of its own.
    setChoices(SearchChoices::load(appDir));
    for (QCheckBox *c : m_formats)
        connect(c, &QCheckBox::toggled, this, &TFormFindPribors::tick);
    for (QCheckBox *c : m_rates)
        connect(c, &QCheckBox::toggled, this, &TFormFindPribors::tick);
    connect(m_kind, &QButtonGroup::idClicked, this, &TFormFindPribors::tick);
    // The tree is updated first, so that tick computes the labels and buttons from the same
    // results.
    connect(&m_search, &DeviceSearch::changed, this, [this] {
        syncTree();
        tick();
    });
    connect(&m_search, &DeviceSearch::stopped, this, &TFormFindPribors::searchStopped);

    // The lists follow the boxes, the time counts down, and a search that
    // ended elsewhere gives its controls back.
    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &TFormFindPribors::tick);
    m_timer->start();
    resize(760, 520);
    // This fills the time and count labels before the window is first shown.
    tick();
}

TFormFindPribors::~TFormFindPribors() = default;

// An accessPoint of "DRIVER" takes driverPortNumber; any other value takes portNumber. A driver
// port of 4 gives "Поиск приборов в COM4".
void TFormFindPribors::updateCaption()
{
    // Over the driver the line searched is the driver's.
    const bool driver = m_connect.accessPoint == QLatin1String("DRIVER");
    setWindowTitle(QStringLiteral("Поиск приборов в COM%1").arg(driver ? m_connect.driverPortNumber : m_connect.portNumber));
}

// m_connect refers to live settings, so the caption is rebuilt on each opening in case the port
// changed.
void TFormFindPribors::open()
{
    updateCaption();
    tick(); // its texts first: the window is centred at the size they give it
    showOverOwner(*this);
    raise();
    activateWindow();
}

SearchChoices TFormFindPribors::choices() const
{
    SearchChoices c;
    for (int i = 0; i < SearchChoices::kFormats; ++i)
        c.formats[size_t(i)] = m_formats[size_t(i)]->isChecked();
    for (int i = 0; i < SearchChoices::kRates; ++i)
        c.rates[size_t(i)] = m_rates[size_t(i)]->isChecked();
    // checkedId() is -1 when no radio button is checked, and max turns that into kind 0.
    c.kind = std::max(0, m_kind->checkedId());
    return c;
}

void TFormFindPribors::setChoices(const SearchChoices &c)
{
    for (int i = 0; i < SearchChoices::kFormats; ++i)
        m_formats[size_t(i)]->setChecked(c.formats[size_t(i)]);
    for (int i = 0; i < SearchChoices::kRates; ++i)
        m_rates[size_t(i)]->setChecked(c.rates[size_t(i)]);
    // An out-of-range stored kind is clamped: 7 selects kind 2 and -1 selects kind 0.
    m_kind->button(std::clamp(c.kind, 0, 2))->setChecked(true);
    tick();
}

void TFormFindPribors::setAddressLists(const QList<int> &ardax, const QList<int> &modbus)
{
    m_ardaxAddresses = ardax;
    m_modbusAddresses = modbus;
    tick();
}

SearchPlan TFormFindPribors::plan() const
{
    // An empty list keeps the full list from choices().plan(). This is how setAddressLists with
    // empty lists restores the full lists.
    SearchPlan p = choices().plan();
    if (!m_ardaxAddresses.isEmpty())
        p.ardaxAddresses = m_ardaxAddresses;
    if (!m_modbusAddresses.isEmpty())
        p.modbusAddresses = m_modbusAddresses;
    return p;
}

bool TFormFindPribors::start()
{
    // StartSearch returns an empty string when the search starts; otherwise the text it returns is
    // the reason, which is shown to the operator.
    const QString why = m_search.StartSearch(plan(), m_connect.accessPoint);
    if (!why.isEmpty()) {
        m_op.inform(why);
        return false;
    }
    updateControls();
    return true;
}

bool TFormFindPribors::storeSettings() const
{
    return choices().save(m_appDir);
}

QString TFormFindPribors::timeText() const
{
    return m_time->text();
}

QString TFormFindPribors::countText() const
{
    return m_count->text();
}

void TFormFindPribors::tick()
{
    // The search is synced before any of its state is read below.
    m_search.sync();
    // While a search runs, the label counts down the remaining time. Otherwise it shows the
    // estimate for the plan the current choices would start.
    const qint64 ms = m_search.searching() ? m_search.remainingMs() : plan().estimateMs();
    m_time->setText(searchTimeText(ms));
    m_count->setText(QStringLiteral("Обнаружено приборов: %1").arg(m_search.results().found));
    updateControls();
}

void TFormFindPribors::updateControls()
{
    const bool searching = m_search.searching();
    for (QWidget *w : std::as_const(m_choiceBoxes))
        w->setEnabled(!searching);
    // Start needs a plan that canStart, and Stop needs the search to be active as well as
    // searching. Close, Add and Save are all disabled during a search; Add also needs a current
    // line with a device, and Save needs at least one find.
    m_start->setEnabled(!searching && plan().canStart());
    m_stop->setEnabled(searching && m_search.active());
    m_close->setEnabled(!searching);
    m_add->setEnabled(!searching && deviceOf(m_tree->currentItem()));
    m_save->setEnabled(!searching && m_search.results().found > 0);
}

void TFormFindPribors::syncTree()
{
    // The tree is updated in place rather than rebuilt, so expansion and the current line survive
    // each change. Row 0 holds the begin line, rows 1 to n hold one line per pair, and the end
    // line is appended once the search has ended.
    const DeviceSearch::Results &r = m_search.results();
    // Results that have not begun empty the tree. The cached item pointers are reset because
    // clear() has deleted those items.
    if (!r.began) {
        m_tree->clear();
        m_beginItem = m_endItem = nullptr;
        m_pairItems.clear();
        return;
    }
    if (!m_beginItem) {
        m_beginItem = textItem(QStringLiteral("Начало поиска"));
        m_tree->insertTopLevelItem(0, m_beginItem);
    }
    // Pairs only ever come at the end and go from the end.
    while (m_pairItems.size() > r.pairs.size())
        delete m_pairItems.takeLast();
    // A pair line is created only when i reaches the number of cached lines. With 2 cached lines
    // and 3 pairs, only pair 2 is inserted, at row 3 after the begin line; every pair is then
    // synced.
    for (int i = 0; i < r.pairs.size(); ++i) {
        if (i == m_pairItems.size()) {
            const DeviceSearch::Pair &p = r.pairs[i];
            auto *item = textItem(QStringLiteral("%1 %2").arg(p.format).arg(p.rate));
            QFont underlined = m_tree->font();
            underlined.setUnderline(true);
            item->setFont(0, underlined);
            // Inserting at row 1 + i keeps the begin line at row 0 and any end line after all the
            // pairs.
            m_tree->insertTopLevelItem(1 + i, item);
            item->setExpanded(true);
            m_pairItems << item;
        }
        syncPair(m_pairItems[i], i);
    }
    // The end line is added once and only after the search has ended, so it stays the last
    // top-level line.
    if (r.ended && !m_endItem) {
        m_endItem = textItem(QStringLiteral("Поиск завершен"));
        m_tree->addTopLevelItem(m_endItem);
    }
}

// A pair line's children are, in order: one device line per find, each with its detail lines, then
// at most two red lines.
void TFormFindPribors::syncPair(QTreeWidgetItem *item, int pairIndex)
{
    const DeviceSearch::Results &r = m_search.results();
    const DeviceSearch::Pair &p = r.pairs[pairIndex];
    // Device lines first; a probe line in their place makes way for a find.
    int i = 0;
    for (; i < p.devices.size(); ++i) {
        // A child at row i that already carries a device role is kept unchanged. Any other child
        // at that row is deleted and replaced by the find's line.
        if (QTreeWidgetItem *c = item->child(i); c && c->data(0, kDeviceRole).isValid())
            continue;
        if (i < item->childCount())
            delete item->takeChild(i);
        const FoundDevice &d = p.devices[i];
        auto *line = textItem(d.line());
        QFont bold = m_tree->font();
        bold.setBold(true);
        line->setFont(0, bold);
        line->setIcon(0, style()->standardIcon(QStyle::SP_DialogApplyButton));
        // These two indices are what deviceOf later uses to map the line back to a FoundDevice.
        line->setData(0, kPairRole, pairIndex);
        line->setData(0, kDeviceRole, i);
        for (const QString &detail : d.details())
            line->addChild(textItem(detail));
        item->insertChild(i, line);
        line->setExpanded(true);
    }
    // Then what is not a find: a line the port refused, the probe under way.
    QStringList rest;
    if (p.lineRefused)
        rest << QStringLiteral("Порт не принял настройки линии: не проверено");
    // The probe line appears only under the last pair, which is the one being searched, and shows
    // the address and ping from r.probe.
    if (r.probe && pairIndex == r.pairs.size() - 1)
        rest << QStringLiteral("Поиск по адресу %1, ping %2").arg(r.probe->first).arg(r.probe->second);
    // Trailing children beyond i + rest.size() are removed. For example, 2 finds under a refused
    // line with no probe leave exactly 3 children.
    while (item->childCount() > i + rest.size())
        delete item->takeChild(item->childCount() - 1);
    // A red row that already exists is reused and only its text changes; a missing one is created
    // red.
    for (const QString &text : std::as_const(rest)) {
        QTreeWidgetItem *c = item->child(i);
        if (!c) {
            c = textItem(text);
            paintRed(c);
            item->addChild(c);
        }
        c->setText(0, text);
        ++i;
    }
}

void TFormFindPribors::searchStopped()
{
    // When the search stops, the tree is brought up to date and fully expanded. The last top-level
    // line is then made current (the end line, when there is one), and tick gives the controls
    // back.
    syncTree();
    m_tree->expandAll();
    if (const int n = m_tree->topLevelItemCount(); n > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(n - 1));
    m_tree->setFocus();
    tick();
}

const FoundDevice *TFormFindPribors::deviceOf(const QTreeWidgetItem *item) const
{
    // A detail line has no device role, so its parent device line is used instead.
    if (item && !item->data(0, kDeviceRole).isValid())
        item = item->parent();
    if (!item || !item->data(0, kDeviceRole).isValid())
        return nullptr;
    const auto &pairs = m_search.results().pairs;
    const int pair = item->data(0, kPairRole).toInt(), device = item->data(0, kDeviceRole).toInt();
    // The indices are checked against the current results, so a line whose indices fall outside
    // them gives null.
    if (pair < 0 || pair >= pairs.size() || device < 0 || device >= pairs[pair].devices.size())
        return nullptr;
    return &pairs[pair].devices[device];
}

bool TFormFindPribors::saveList(const QString &path, QString *error) const
{
    // Every found device is written as CSV through saveFileSafely, which fills error when it
    // fails.
    return saveFileSafely(path, foundCsv(m_search.results().devices()), error);
}

void TFormFindPribors::chooseAndSaveList()
{
    const auto chosen = chooseSaveTarget(m_op, QStringLiteral("Сохранить список приборов"),
                                         QStringLiteral("Файлы CSV (*.csv)|*.csv"), QStringLiteral("Приборы.csv"));
    // A dialog that was cancelled gives no path, and nothing is saved.
    if (!chosen)
        return;
    const QString path = *chosen;
    QString error;
    if (!saveList(path, &error))
        m_op.inform(QStringLiteral("Ошибка сохранения файла ") + path + QStringLiteral("\r\n") + error);
}

void TFormFindPribors::closeEvent(QCloseEvent *event)
{
    // Closed while it searches: the search ends at its next probe and puts the line back.
    if (m_search.searching())
        m_search.StopSearch();
    // The choices are written back each time the window closes, whether or not a search ran.
    storeSettings();
    event->accept();
}

} // namespace kelvo
