#pragma once

#include "service/DeviceService.h"

#include <QWidget>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;

namespace kelvo {
class Operator;
class TransferProgress;
} // namespace kelvo

namespace kelvo::gui {

// The device service window, the side panel's "ВН" mode: single Ardax
// commands to the marked controller straight from its menus - link check by
// address, address change, reply delay, date and time, status, restart,
// switch to Modbus, Modbus address - and the event log, read through the
// exchange cycle or straight into a file. The commands live in
// service::DeviceService; this window shows its state.
class TFormDeviceService : public QWidget
{
    Q_OBJECT

public:
    TFormDeviceService(service::ServiceAccess &access, Operator &op, QWidget *parent = nullptr);

    service::DeviceService &core() { return m_core; }
    // The progress window of the direct event read (not owned).
    void setProgress(TransferProgress *progress) { m_progress = progress; }
    // Where the save dialog of the direct event read starts.
    void setEventFolder(std::function<QString()> folder) { m_eventFolder = std::move(folder); }
    // The menus, labels and groups again from the core's state; the caption with the port.
    void sync();

    QMenuBar *menuBar() const { return m_menu; }
    QAction *action(const QString &text) const; // a menu entry by its text
    QLabel *deviceLabel() const { return m_device; }
    QLabel *displayLabel() const { return m_display; }
    QGroupBox *delayGroup() const { return m_delayGroup; }
    QGroupBox *clockGroup() const { return m_clockGroup; }
    QLineEdit *delayEdit() const { return m_delay; }
    QLineEdit *dateEdit() const { return m_date; }
    QLineEdit *timeEdit() const { return m_time; }
    QLabel *delaySent() const { return m_delaySent; }
    QLabel *clockSent() const { return m_clockSent; }

signals:
    void configurationRequested();     // "Параметры": read the configuration and show it
    void configurationWindowRequested(); // a click on the free area
    void eventReadRequested();         // " События " / "...из прибора"
    void eventFileRequested();         // " События " / "... из файла"
    void eventsFileRead(const QString &path); // the direct read wrote this file

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void run(const std::function<void()> &command); // the command, then sync()
    void runOnLine(const std::function<void()> &command); // run() through the line's queue

    service::DeviceService m_core;
    TransferProgress *m_progress = nullptr;
    std::function<QString()> m_eventFolder;
    QMenuBar *m_menu;
    QAction *m_port;
    QMenu *m_configMenu;
    QMenu *m_dataMenu;
    QAction *m_reset;
    QMenu *m_eventsMenu;
    QAction *m_modbus;
    QLabel *m_caption;
    QLabel *m_device;
    QLabel *m_display;
    QGroupBox *m_delayGroup;
    QLineEdit *m_delay;
    QLabel *m_delaySent;
    QGroupBox *m_clockGroup;
    QLineEdit *m_date;
    QLineEdit *m_time;
    QLabel *m_clockSent;
};

} // namespace kelvo::gui
