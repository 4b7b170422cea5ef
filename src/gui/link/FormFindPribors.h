#pragma once

#include "search/SearchChoices.h"

#include <QWidget>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {

class DeviceSearch;
class Operator;
struct ConnectSettings;
struct FoundDevice;

// "Поиск приборов в COM" + port: the formats, rates and kind of search, the
// time it takes, and the devices found in a tree of format and rate pairs.
// The search itself runs in the exchange cycle (DeviceSearch); this window
// starts and stops it and shows what it finds.
class TFormFindPribors : public QWidget
{
    Q_OBJECT

public:
    // The choices come from "ParamsFind.ini" in `appDir` and go back there
    // when the window closes.
    TFormFindPribors(DeviceSearch &search, const ConnectSettings &settings, Operator &op, const QString &appDir,
                     QWidget *parent = nullptr);
    ~TFormFindPribors() override;

    // Shows the window with the port in its caption.
    void open();
    SearchChoices choices() const;
    void setChoices(const SearchChoices &choices);
    // Shorter address lists than the full ones, for tests and the gallery;
    // empty lists put the full ones back.
    void setAddressLists(const QList<int> &ardax, const QList<int> &modbus);
    // The plan "Старт" would start: the choices over the address lists.
    SearchPlan plan() const;
    // "Старт"; false (after saying why) when the search was refused.
    bool start();
    bool storeSettings() const;

    QTreeWidget *resultTree() const { return m_tree; }
    QString timeText() const;
    QString countText() const;
    // The found device of a tree line (the device's line or one of its details).
    const FoundDevice *deviceOf(const QTreeWidgetItem *item) const;
    bool saveList(const QString &path, QString *error = nullptr) const;

signals:
    void addRequested(const FoundDevice &device); // "Добавить в проект"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateCaption();
    void tick();
    void syncTree();
    void syncPair(QTreeWidgetItem *item, int pairIndex);
    void searchStopped();
    void updateControls();
    void chooseAndSaveList();

    DeviceSearch &m_search;
    const ConnectSettings &m_connect;
    Operator &m_op;
    QString m_appDir;
    QList<int> m_ardaxAddresses;
    QList<int> m_modbusAddresses;

    std::array<QCheckBox *, SearchChoices::kFormats> m_formats{};
    std::array<QCheckBox *, SearchChoices::kRates> m_rates{};
    QButtonGroup *m_kind = nullptr;
    QList<QWidget *> m_choiceBoxes;
    QLabel *m_time = nullptr;
    QLabel *m_count = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_beginItem = nullptr;
    QTreeWidgetItem *m_endItem = nullptr;
    QList<QTreeWidgetItem *> m_pairItems;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_save = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace kelvo
