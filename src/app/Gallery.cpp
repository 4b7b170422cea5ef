/*
 * Takes unattended pictures of the program's windows against the simulated devices. The
 * constructor builds an ordered list of shots; each shot has a file name, a function that sets a
 * window up and returns the widget to photograph, an optional one that undoes the setup, and an
 * optional readiness check. start() first brings the controller online, then readEvents() reads
 * its event log and runs a device search, and next() then walks the list one shot at a time. Every
 * step is chained through timers on the event loop, so nothing blocks. Failures are counted but
 * never stop the run, and the final status handed to the caller is 0 only when none occurred.
 */
#include "Gallery.h"

#include "config/FCfg.h"
#include "config/FormShowEEPROM.h"
#include "devices/SpaceVar.h"
#include "events/FormBlackBox.h"
#include "events/FormTuneEvents.h"
#include "exchange/ExchangeCycle.h"
#include "tasks/DeviceTasks.h"
#include "link/FormCOMMonitor.h"
#include "link/FormCommunication.h"
#include "link/FormCommunicationExtra.h"
#include "link/FormFindPribors.h"
#include "link/Monitor.h"
#include "project/Project.h"
#include "project/TreeTags.h"
#include "project/WorkFiles.h"
#include "protocols/FormDeviceService.h"
#include "search/DeviceSearch.h"
#include "shell/FormMainIDE.h"
#include "shell/SmallWindows.h"
#include "slavetools/CalibrationDialogs.h"
#include "slavetools/FrmCFGRilko.h"
#include "slavetools/FrmSlaveT.h"
#include "project/DeviceTables.h"
#include "variables/VariablesDemo.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace kelvo {
namespace {

// Polls `ready` every 100 ms and runs `then` when it holds or the time is up.
void whenReady(QObject *context, std::function<bool()> ready, int timeoutMs, std::function<void(bool)> then)
{
    // The timer is parented to `context`, so it stops firing if the context object is destroyed
    // before the check succeeds.
    auto *timer = new QTimer(context);
    // The clock lives on the heap because the lambda holds only a copy of the pointer; it is freed
    // in the same branch that stops the timer, which runs once.
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(100);
    // The first check runs one interval (100 ms) after start, not at once.
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        const bool ok = ready();
        // Still waiting: keep polling until `ready` holds or `timeoutMs` has passed since start().
        if (!ok && clock->elapsed() < timeoutMs)
            return;
        // The timer is stopped before `then` runs, so `then` is called exactly once even if it
        // spins the event loop. It receives false when the time ran out.
        timer->stop();
        timer->deleteLater();
        delete clock;
        then(ok);
    });
    timer->start();
}

// The variable of a device type whose write action is `action`.
int variableWithAction(const TSpaceVar &type, const QString &action)
{
    // Runs a linear scan in declaration order, so the first variable with a matching write action
    // wins.
    for (int i = 0; i < type.FValue.size(); ++i)
        if (type.FValue[i].ActionByWrite == action)
            return i;
    // With no match, variable 0 is returned rather than an error, so the dialog opens on the
    // type's first variable.
    return 0;
}

// A real search of the simulated line for the search window's picture, over
// a few addresses of two formats at 9600 so that it is quick.
bool startDemoSearch(TFormMainIDE &w)
{
    SearchChoices choices;
    // Eight format flags, with only the first and fifth turned on.
    choices.formats = {true, false, false, false, true, false, false, false};
    // All rates are cleared and then a single index is turned on, so the search tries one rate
    // only.
    choices.rates.fill(false);
    choices.rates[3] = true;
    TFormFindPribors &find = w.findPriborsWindow();
    find.setChoices(choices);
    // Both address lists are kept short so the search ends within the 30 s that readEvents waits
    // for it.
    find.setAddressLists({127, 1, 2}, {15, 16, 17, 126, 127});
    // A false return means the search never began; readEvents counts that as a failure and goes
    // straight to the shots.
    return find.start();
}

} // namespace

// The shot lambdas capture `w` by reference, so the main window must outlive the Gallery. Main
// ensures this by making the window its parent.
Gallery::Gallery(TFormMainIDE &w, const QString &dir, QObject *parent) : QObject(parent), m_window(w), m_dir(dir)
{
    // The controller's link node in the project tree, used to open the communication sheet on that
    // device instead of the root.
    const int zelvarLink = tags::tagOf(tags::Kind::Single, 0, tags::Node::Link);
    m_shots = {
        {QStringLiteral("main-window.png"),
         [&w] {
             // The controller's configuration, its tab in front.
             w.workFiles().viewWorkFile(tags::tagOf(tags::Kind::Single, 0, tags::Node::Config));
             // A shot whose hide is empty, like this one, leaves its mode in place, and the next
             // shot switches it as needed.
             w.setMode(ViewMode::Configuration);
             return static_cast<QWidget *>(&w);
         },
         {}},
        {QStringLiteral("communication.png"),
         [&w] {
             w.showCommunication(tags::kRoot);
             return static_cast<QWidget *>(&w.communicationWindow());
         },
         [&w] { w.communicationWindow().hide(); }},
        {QStringLiteral("communication-driver.png"),
         [&w] {
             // The driver's sheet, its line list as a driver would give it.
             w.connectSettings().accessPoint = QStringLiteral("DRIVER");
             w.showCommunication(tags::kRoot);
             // This fills in a driver's line list directly, so the sheet shows two lines with COM1
             // chosen without asking any service.
             w.communicationWindow().setDriverLineList({QStringLiteral("COM1"), QStringLiteral("COM2")}, QStringLiteral("COM1"));
             return static_cast<QWidget *>(&w.communicationWindow());
         },
         [&w] {
             // Restores the COM access point, so later shots and the saved settings do not stay on
             // the driver sheet.
             w.connectSettings().accessPoint = QStringLiteral("COM");
             w.communicationWindow().hide();
         }},
        {QStringLiteral("communication-device.png"),
         [&w, zelvarLink] {
             w.showCommunication(zelvarLink);
             return static_cast<QWidget *>(&w.communicationWindow());
         },
         [&w] { w.communicationWindow().hide(); }},
        {QStringLiteral("communication-extra.png"),
         [&w] {
             w.communicationExtraWindow().show();
             return static_cast<QWidget *>(&w.communicationExtraWindow());
         },
         [&w] { w.communicationExtraWindow().hide(); }},
        {QStringLiteral("monitor.png"),
         [&w] {
             w.showMonitor();
             return static_cast<QWidget *>(&w.monitorWindow());
         },
         [&w] { w.monitorWindow().hide(); }},
        {QStringLiteral("find-pribors.png"),
         [&w] {
             w.showFindPribors();
             return static_cast<QWidget *>(&w.findPriborsWindow());
         },
         [&w] { w.findPriborsWindow().hide(); }},
        {QStringLiteral("events.png"),
         [&w] {
             w.setMode(ViewMode::Events);
             return static_cast<QWidget *>(&w.eventsWindow());
         },
         {}},
        {QStringLiteral("events-filter.png"),
         [&w] {
             w.eventsWindow().showFilterDialog();
             return static_cast<QWidget *>(w.eventsWindow().filterDialog());
         },
         [&w] { w.eventsWindow().filterDialog()->hide(); }},
        {QStringLiteral("progress.png"),
         [&w] {
             TFormInfo &info = w.infoWindow();
             // The bar is started with 13 steps and advanced 5, so the picture shows a part-way
             // progress with a detail line.
             info.start(QStringLiteral("Kelvo"), QStringLiteral("Чтение данных из прибора"), 13);
             for (int i = 0; i < 5; ++i)
                 info.step();
             info.detail(QStringLiteral("Аналоговые входы. Попытка 1"));
             return static_cast<QWidget *>(&info);
         },
         [&w] { w.infoWindow().finish(); }},
        {QStringLiteral("about.png"),
         [&w] {
             // findChild returns the first TFormAbout under the window; this shot and its hide
             // both look it up again rather than keep a pointer.
             auto *about = w.findChild<TFormAbout *>();
             about->show();
             return static_cast<QWidget *>(about);
         },
         [&w] { w.findChild<TFormAbout *>()->hide(); }},
        {QStringLiteral("visual-params.png"),
         [&w] {
             auto *params = w.findChild<TFormParamVisual *>();
             params->show();
             return static_cast<QWidget *>(params);
         },
         [&w] { w.findChild<TFormParamVisual *>()->hide(); }},
        // The controller's variables declared, watched live and plotted.
        {QStringLiteral("variables.png"),
         [&w] {
             // The visualisation starts before the demo variables are filled and the mode switches
             // to its first tab, in that order.
             w.workFiles().startVisualisation();
             fillDemoVariables(*w.project().CurrentPribor());
             w.setMode(ViewMode::Visualisation, 0);
             return static_cast<QWidget *>(&w);
         },
         {}},
        {QStringLiteral("watch.png"),
         [&w] {
             // Turns live watching on; it stays on through the tracks shot and is switched off
             // only by that shot's hide.
             w.setVisualisation(true);
             w.setMode(ViewMode::Visualisation, 1);
             return static_cast<QWidget *>(&w);
         },
         {},
         [&w] {
             // Ready once rows 1 and 2 of the watch table show a value, i.e. the simulated
             // controller has answered at least one round.
             const vars::TTabless &watch = *w.project().CurrentPribor()->tables().visual().tableVis;
             return !watch.cell(0, 1, vars::col::Value).isEmpty() && !watch.cell(0, 2, vars::col::Value).isEmpty();
         }},
        {QStringLiteral("tracks.png"),
         [&w] {
             w.setMode(ViewMode::Visualisation, 2);
             return static_cast<QWidget *>(&w);
         },
         [&w] { w.setVisualisation(false); },
         [&w] { return w.project().CurrentPribor()->tables().visual().graphs.Items(0).Tracks.count() >= 5; }},
        // A graph of an hour with the slice, its values in the track grid.
        {QStringLiteral("graphs.png"),
         [&w] {
             // Replaces the live graph with a filled demo graph; the argument 1 is passed as
             // given.
             fillDemoGraph(*w.project().CurrentPribor(), 1);
             w.setMode(ViewMode::Visualisation, 2);
             return static_cast<QWidget *>(&w);
         },
         {}},
        // The I/O module marked once the controller's last cycle has ended, its configuration table read.
        {QStringLiteral("config-table.png"),
         [&w] {
             // Ending the exchange can put up a closing message, and the ready check below answers
             // it.
             w.StopExchange();
             return static_cast<QWidget *>(&w);
         },
         {},
         [&w, marked = std::make_shared<bool>(false)] {
             if (w.exchange().running()) {
                 // The transfer's closing message is answered as the engineer would.
                 for (QWidget *top : QApplication::topLevelWidgets())
                     if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                         box->accept();
                 return false;
             }
             // This branch runs only on the first poll after the exchange has stopped. Later polls
             // fall through to waiting for the read to complete.
             if (!*marked) {
                 *marked = true;
                 w.markWithoutAsking(tags::tagOf(tags::Kind::Single, 1, tags::Node::Device));
                 w.tasks().ask(TaskKind::ReadConfig); // the table on show is read, without the question about saving it
                 w.setMode(ViewMode::Configuration);
                 return false;
             }
             if (!w.exchange().LinkConnected || w.tasks().has(TaskKind::ReadConfig))
                 return false;
             // The mode is set again so that the view shows the table just read, not whatever the
             // read task left in front.
             w.setMode(ViewMode::Configuration);
             return true;
         }},
    };
    // Each configuration page gets its own shot, named config-<id>.png.
    const QStringList pages = w.configurationWindow().pageIds();
    for (int i = 0; i < pages.size(); ++i) {
        const QString id = pages[i];
        // Inserting at 1 + i keeps the pages in their own order, directly after main-window.png
        // and before communication.png.
        m_shots.insert(1 + i, {QStringLiteral("config-%1.png").arg(id),
                               [&w, id] {
                                   w.setMode(ViewMode::Configuration);
                                   w.configurationWindow().showPage(id);
                                   return static_cast<QWidget *>(&w.configurationWindow());
                               },
                               {}});
    }
    // The service tools, on the simulated controller, its slaves and the I/O and power units' types.
    m_shots << Shot{QStringLiteral("service-window.png"),
                    [&w] {
                        w.setMode(ViewMode::Service);
                        gui::TFormDeviceService &s = w.serviceWindow();
                        // Address 127 is passed as given. Each value read below fills its edit
                        // only when the read returned something, so a silent device leaves the
                        // edit as it was.
                        s.core().ServiceLinkCheck(127);
                        s.core().displayVersion();
                        s.delayGroup()->show();
                        if (const auto d = s.core().readReplyDelay())
                            s.delayEdit()->setText(*d);
                        s.clockGroup()->show();
                        if (const auto t = s.core().readClock()) {
                            s.dateEdit()->setText(t->date);
                            s.timeEdit()->setText(t->time);
                        }
                        // sync() runs after all edits are filled, so the window shows the values
                        // just read.
                        s.sync();
                        return static_cast<QWidget *>(&w);
                    },
                    [&w] { w.setMode(ViewMode::Configuration); }};
    m_shots << Shot{QStringLiteral("memory-dump.png"),
                    [&w] {
                        w.memoryDumpWindow().showOnTop();
                        // Calls the window's button handler directly instead of clicking, so the
                        // dump is read before the picture.
                        w.memoryDumpWindow().Button1Click();
                        return static_cast<QWidget *>(&w.memoryDumpWindow());
                    },
                    [&w] { w.memoryDumpWindow().hide(); }};
    m_shots << Shot{QStringLiteral("slave-line.png"),
                    [&w] {
                        gui::TFrmSlaveT &s = w.slaveLineWindow();
                        s.showInFront();
                        // One round runs first, then the configuration read, then 346 is typed and
                        // the first button is pressed, all before the window is photographed.
                        s.runRound();
                        s.BtnReadCfg->click();
                        s.LEdit1->setText(QStringLiteral("346"));
                        s.Btn1->click();
                        return static_cast<QWidget *>(&s);
                    },
                    [&w] { w.slaveLineWindow().hide(); }};
    m_shots << Shot{QStringLiteral("loop-controller.png"),
                    [&w] {
                        gui::TFrmCFGRilko &r = w.loopControllerWindow();
                        r.showInFront();
                        r.GetListAD->click(); // 16 rounds of 700 ms, as the device wants them
                        r.EdNumSensor1->setText(QStringLiteral("3"));
                        r.RGrTypeAD[2]->setChecked(true);
                        r.BtnStart->click();
                        // A nested event loop blocks this show function for 1200 ms while events
                        // keep being processed, so the first parameter arrives before the 400 ms
                        // capture delay starts.
                        QEventLoop firstParameter; // a tick and the device's 600 ms
                        QTimer::singleShot(1200, &firstParameter, &QEventLoop::quit);
                        firstParameter.exec();
                        return static_cast<QWidget *>(&r);
                    },
                    [&w] {
                        // Stops the measurement before hiding, so the device is not left polling
                        // while later shots run.
                        w.loopControllerWindow().BtnStop->click();
                        w.loopControllerWindow().hide();
                    }};
    // The two dialogs of the configuration table's buttons, with their numbers retyped.
    auto dialogs = std::make_shared<std::unique_ptr<QDialog>>();
    m_shots << Shot{QStringLiteral("calibration.png"),
                    [&w, dialogs] {
                        TSpaceVar &dorvik = *devicetypes::byName(TSpaceVar::kDorvik);
                        // The calibration opens on Dorvik's first variable whose write action is
                        // CalibrAIn1, or on variable 0 if there is none.
                        auto *d = new gui::TClassCalibrAIn(&w, w.tasks(), dorvik, variableWithAction(dorvik, QStringLiteral("CalibrAIn1")));
                        dialogs->reset(d);
                        // Typing the dialog's own random number back into its edit is what lets
                        // step() move past the confirmation.
                        d->FEditRandomNumber->setText(QString::number(d->FRandomNumber));
                        d->FRGTypeConnect[1]->setChecked(true);
                        d->step();
                        d->show();
                        return static_cast<QWidget *>(d);
                    },
                    [dialogs] { dialogs->reset(); }};
    m_shots << Shot{QStringLiteral("capacity.png"),
                    [&w, dialogs] {
                        TSpaceVar &ferrel = *devicetypes::byName(TSpaceVar::kFerrel);
                        auto *d = new gui::TClassCap(&w, w.tasks(), ferrel, variableWithAction(ferrel, QStringLiteral("Action_StartCap")));
                        dialogs->reset(d);
                        d->FEditRandomNumber->setText(QString::number(d->FRandomNumber));
                        // A time value of 600 is typed in before stepping, so the dialog advances
                        // with a duration filled in.
                        d->FEditTimeValue->setText(QStringLiteral("600"));
                        d->step();
                        d->show();
                        return static_cast<QWidget *>(d);
                    },
                    [dialogs] { dialogs->reset(); }};
}

void Gallery::start(std::function<void(int)> done)
{
    // `done` is stored and called from next() once the last shot is saved. It is given 0 only if
    // no failure was counted along the way.
    m_done = std::move(done);
    // mkpath also creates missing parent directories; its result is not checked, so a failure
    // shows up later as save errors.
    QDir().mkpath(m_dir);
    m_window.arrangeForPicture();
    // The controller at work: marked, connected, its configuration read, the
    // monitor tracing it.
    m_window.monitor().setOn(true);
    // The 500 ms delay lets the window's first refresh run before the controller is marked and
    // read.
    QTimer::singleShot(500, this, [this] {
        m_window.markWithoutAsking(tags::tagOf(tags::Kind::Single, 0, tags::Node::Device));
        m_window.workFiles().readConfigFromDevice(0);
        whenReady(
            this,
            [this] {
                // Ready means the link is up, no configuration read is queued and the exchange has
                // stopped; all three must hold at once.
                return m_window.exchange().LinkConnected && !m_window.tasks().has(TaskKind::ReadConfig) && !m_window.exchange().running();
            },
            30000,
            [this](bool ok) {
                // A timeout is counted but does not stop the run, so the event log and the shots
                // are still attempted.
                if (!ok) {
                    std::fprintf(stderr, "The simulated controller was not read in time\n");
                    ++m_failures;
                }
                readEvents();
            });
    });
}

void Gallery::readEvents()
{
    // Its event log too, into the project's folder, 27 records a request.
    TPribor *cur = m_window.project().CurrentPribor();
    // Without a current device or its parameters there is nothing to read, so the event log and
    // the device search are both skipped.
    if (!cur || !cur->FParamsPrib) {
        next();
        return;
    }
    // The file name is the project directory, the prefix, the device's name and .blb.
    m_window.tasks().ask(DeviceTask::readEvents(
        m_window.project().projectDir() + QStringLiteral("События_") + cur->FParamsPrib->NamePrib + QStringLiteral(".blb"), 27));
    whenReady(
        this, [this] { return !m_window.tasks().has(TaskKind::ReadEvents) && !m_window.exchange().running(); }, 60000,
        [this](bool ok) {
            if (!ok) {
                std::fprintf(stderr, "The simulated event log was not read in time\n");
                ++m_failures;
            }
            // Refreshes the window so the event window shows the records just read before its
            // shot.
            m_window.refresh();
            if (!startDemoSearch(m_window)) {
                ++m_failures;
                next();
                return;
            }
            whenReady(
                this, [this] { return !m_window.deviceSearch().searching(); }, 30000,
                [this](bool found) {
                    // `found` is false only when the search was still running after 30 s, not when
                    // it found no devices.
                    if (!found) {
                        std::fprintf(stderr, "The simulated line was not searched in time\n");
                        ++m_failures;
                    }
                    next();
                });
        });
}

bool Gallery::save(QWidget *w, const QString &file)
{
    // The file is placed inside the output directory, so shot names are relative to it.
    const QString path = QDir(m_dir).filePath(file);
    // A null widget counts as a failure without grabbing anything; grab() renders the widget
    // itself rather than the screen.
    const bool ok = w && w->grab().save(path, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "Saved" : "Could not save", qPrintable(path));
    // Flushed so each Saved line appears at once even when stdout is piped; stderr is not flushed
    // here.
    std::fflush(stdout);
    return ok;
}

void Gallery::next()
{
    // m_index only grows, so each shot runs once and the callback runs once, when the index
    // reaches the end.
    if (m_index >= m_shots.size()) {
        m_done(m_failures == 0 ? 0 : 1);
        return;
    }
    // The shot is copied so the lambdas below keep their own functions even if m_shots changes.
    const Shot shot = m_shots[m_index++];
    // show() runs before readiness is polled, so the ready check sees the window already set up.
    QWidget *w = shot.show();
    auto take = [this, shot, w] {
        // A moment for the layout and a timer tick or two of the window.
        QTimer::singleShot(400, this, [this, shot, w] {
            if (!save(w, shot.file))
                ++m_failures;
            if (shot.hide)
                shot.hide();
            // Recursion happens from a timer callback, so the stack does not grow with the number
            // of shots.
            next();
        });
    };
    if (!shot.ready) {
        take();
        return;
    }
    // A shot that misses its 30 s deadline is counted as a failure but is still photographed in
    // whatever state it reached.
    whenReady(this, shot.ready, 30000, [this, shot, take](bool ok) {
        if (!ok) {
            std::fprintf(stderr, "%s: the window was not ready in time\n", qPrintable(shot.file));
            ++m_failures;
        }
        take();
    });
}

} // namespace kelvo
