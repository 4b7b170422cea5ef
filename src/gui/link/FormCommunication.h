#pragma once

#include "project/LinkSettings.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

namespace kelvo {

struct ConnectSettings;
struct TParamsPrib;
struct TParamsProject;
class Operator;
class PortMap;

// "Связь": how the program reaches the line (local port, driver, configurator)
// and, opened from a device's "Связь" node, that device's link parameters in
// the project.
class TFormCommunication : public QWidget
{
    Q_OBJECT

public:
    TFormCommunication(ConnectSettings &connect, PortMap &ports, Operator &op, QWidget *parent = nullptr);

    // Fills the window for a project-tree node and shows its page.
    void VarToCommunication(int treeTag, TParamsProject &project);
    // The project or its device list changed: the window follows the device
    // it shows to its new place, or closes when that device is gone.
    void projectReplaced(TParamsProject &project);
    int tag() const { return m_tag; }
    // The link controls are locked while a device is marked.
    void setLinkControlsEnabled(bool enabled);
    void refreshPortList();
    // "Запросить": the driver's lines of type 2 fill the "COM-порт Драйвера" list.
    void queryDriverLines();
    void setDriverLineList(const QStringList &items, const QString &current);

signals:
    void portChanged();    // the status bar shows the port
    void projectEdited();  // a device's link parameters changed
    void extraRequested(); // "Дополнительно"
    void searchRequested(); // "Поиск приборов"

private:
    QWidget *buildLinkPage();
    QWidget *buildProtocolPage();
    void showAccessPoint();
    void showPort();
    void choosePortPath(const QString &path);
    void enterPortByHand();
    void checkedField(QLineEdit *edit, int lo, int hi, int *target);
    void showFields();
    void apply();
    void changeArdaxAddress(bool to127);
    void changeModbusAddress();

    ConnectSettings &m_connect;
    PortMap &m_ports;
    Operator &m_op;
    TParamsProject *m_project = nullptr;
    const TParamsPrib *m_device = nullptr; // the device the window shows, if any
    int m_tag = linksettings::kTagLink;
    linksettings::LinkFields m_fields;
    bool m_filling = false;

    QTabWidget *m_pages = nullptr;
    QButtonGroup *m_access = nullptr;
    QStackedWidget *m_sheets = nullptr;
    QComboBox *m_portList = nullptr;
    QLabel *m_portLabel = nullptr;
    QList<QLineEdit *> m_octets;
    QLineEdit *m_hostPort = nullptr;
    QLineEdit *m_selfPort = nullptr;
    QComboBox *m_driverPorts = nullptr;
    QPushButton *m_queryDriver = nullptr;
    QList<QWidget *> m_linkControls;
    QLabel *m_ardaxValue = nullptr;
    QLabel *m_mbValue = nullptr;
    QGroupBox *m_ardaxBox = nullptr;
    QGroupBox *m_mbBox = nullptr;
    QComboBox *m_baud = nullptr;
    QComboBox *m_format = nullptr;
    QGroupBox *m_floatBox = nullptr;
    QRadioButton *m_mantOrd = nullptr;
    QRadioButton *m_ordMant = nullptr;
};

} // namespace kelvo
