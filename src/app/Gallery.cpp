#include "Gallery.h"

#include "config/FCfg.h"
#include "events/FormBlackBox.h"
#include "events/FormTuneEvents.h"
#include "exchange/ExchangeCycle.h"
#include "project/Project.h"
#include "link/FormCOMMonitor.h"
#include "link/FormCommunication.h"
#include "link/FormCommunicationExtra.h"
#include "link/FormFindPribors.h"
#include "link/Monitor.h"
#include "project/TreeTags.h"
#include "project/WorkFiles.h"
#include "search/DeviceSearch.h"
#include "shell/FormMainIDE.h"
#include "shell/SmallWindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace kelvo {
namespace {

// Polls `ready` every 100 ms and runs `then` when it holds or the time is up.
void whenReady(QObject *context, std::function<bool()> ready, int timeoutMs, std::function<void(bool)> then)
{
    auto *timer = new QTimer(context);
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        const bool ok = ready();
        if (!ok && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        then(ok);
    });
    timer->start();
}

// A real search of the simulated line for the search window's picture, over
// a few addresses of two formats at 9600 so that it is quick.
bool startDemoSearch(TFormMainIDE &w)
{
    SearchChoices choices;
    choices.formats = {true, false, false, false, true, false, false, false};
    choices.rates.fill(false);
    choices.rates[3] = true;
    TFormFindPribors &find = w.findPriborsWindow();
    find.setChoices(choices);
    find.setAddressLists({127, 1, 2}, {15, 16, 17, 126, 127});
    return find.start();
}

} // namespace

Gallery::Gallery(TFormMainIDE &w, const QString &dir, QObject *parent) : QObject(parent), m_window(w), m_dir(dir)
{
    const int zelvarLink = tags::tagOf(tags::Kind::Single, 0, tags::Node::Link);
    m_shots = {
        {QStringLiteral("main-window.png"), [&w] { return static_cast<QWidget *>(&w); }, {}},
        {QStringLiteral("communication.png"),
         [&w] {
             w.showCommunication(tags::kRoot);
             return static_cast<QWidget *>(&w.communicationWindow());
         },
         [&w] { w.communicationWindow().hide(); }},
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
             w.setMode(1);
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
             info.start(QStringLiteral("Kelvo"), QStringLiteral("Чтение данных из прибора"), 13);
             for (int i = 0; i < 5; ++i)
                 info.step();
             info.detail(QStringLiteral("Аналоговые входы. Попытка 1"));
             return static_cast<QWidget *>(&info);
         },
         [&w] { w.infoWindow().finish(); }},
        {QStringLiteral("about.png"),
         [&w] {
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
    };
    const QStringList pages = w.configurationWindow().pageIds();
    for (int i = 0; i < pages.size(); ++i) {
        const QString id = pages[i];
        m_shots.insert(1 + i, {QStringLiteral("config-%1.png").arg(id),
                               [&w, id] {
                                   w.setMode(0);
                                   w.configurationWindow().showPage(id);
                                   return static_cast<QWidget *>(&w.configurationWindow());
                               },
                               {}});
    }
}

void Gallery::start(std::function<void(int)> done)
{
    m_done = std::move(done);
    QDir().mkpath(m_dir);
    m_window.arrangeForPicture();
    // The controller at work: marked, connected, its configuration read, the
    // monitor tracing it.
    m_window.monitor().setOn(true);
    QTimer::singleShot(500, this, [this] {
        m_window.markWithoutAsking(tags::tagOf(tags::Kind::Single, 0, tags::Node::Device));
        m_window.workFiles().readConfigFromDevice(0);
        whenReady(
            this,
            [this] {
                return m_window.exchange().LinkConnected && !m_window.tasks().ReadConfig && !m_window.exchange().running();
            },
            30000,
            [this](bool ok) {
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
    if (!cur || !cur->FParamsPrib) {
        next();
        return;
    }
    DeviceTasks &tasks = m_window.tasks();
    tasks.ReadEventsFile = m_window.project().projectDir() + QStringLiteral("События_") + cur->FParamsPrib->NamePrib + QStringLiteral(".blb");
    tasks.ReadEventsBlock = 27;
    tasks.ReadEvents = true;
    whenReady(
        this, [this] { return !m_window.tasks().ReadEvents && !m_window.exchange().running(); }, 60000,
        [this](bool ok) {
            if (!ok) {
                std::fprintf(stderr, "The simulated event log was not read in time\n");
                ++m_failures;
            }
            m_window.refresh();
            if (!startDemoSearch(m_window)) {
                ++m_failures;
                next();
                return;
            }
            whenReady(
                this, [this] { return !m_window.deviceSearch().searching(); }, 30000,
                [this](bool found) {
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
    const QString path = QDir(m_dir).filePath(file);
    const bool ok = w && w->grab().save(path, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "Saved" : "Could not save", qPrintable(path));
    std::fflush(stdout);
    return ok;
}

void Gallery::next()
{
    if (m_index >= m_shots.size()) {
        m_done(m_failures == 0 ? 0 : 1);
        return;
    }
    const Shot shot = m_shots[m_index++];
    QWidget *w = shot.show();
    // A moment for the layout and a timer tick or two of the window.
    QTimer::singleShot(400, this, [this, shot, w] {
        if (!save(w, shot.file))
            ++m_failures;
        if (shot.hide)
            shot.hide();
        next();
    });
}

} // namespace kelvo
