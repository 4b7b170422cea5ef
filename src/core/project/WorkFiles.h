#pragma once

#include "ParamsProject.h"
#include "TreeTags.h"
#include "WorkTabs.h"
#include "events/EventRecord.h"

#include <QString>

#include <array>
#include <functional>

namespace kelvo {

class Operator;
class Project;
class TPribor;
class TSpaceVar;
class DeviceTasks;
struct PopupItem;
namespace vars {
struct VariablesSide;
}

// The three kinds of work file a device keeps, and where each lives in its record.
struct WorkFileKind
{
    tags::Node node;
    const char *key;                 // "NameConfig", "NameEvent", "NameVisual"
    QString TParamsPrib::*path;      // the file, or "Нет файла"
    qint32 TParamsPrib::*tabTag;     // the tag of its open tab, 0 when closed
    qint32 TParamsPrib::*nodeTag;    // the tag of its tree node
    qint32 TParamsPrib::*alarm;      // bit 1: the file is missing
    const char16_t *prefix;          // of the default file name
    const char16_t *extension;
};
const std::array<WorkFileKind, 3> &workFileKinds();
// The kind of a work-file tag; nullptr for any other tag.
const WorkFileKind *workFileKind(int tag);
// Whether this program reads and writes work files of that kind for devices
// of a type. Commands on kinds it does not are not offered, so that none of
// them attaches a path and then writes nothing.
bool workFileBuilt(tags::Node node, const TSpaceVar *type);
// The check before visualisation starts: the variable, watch and track tables
// in turn, up to the first that has errors. True when none has.
bool visualTablesPass(vars::VariablesSide &side);

namespace workfiletexts {
inline const QString kWaitExchange = QStringLiteral("Дождитесь окончания обмена с прибором.");
inline const QString kUnsavedBeforeReplace = QStringLiteral("При открытии файла несохраненные данные будут потеряны!\n\rСохранить файл ");
inline const QString kUnsavedAtClose = QStringLiteral("Имеются несохраненные данные! \r\nСохранить данные?");
inline const QString kExists = QStringLiteral("Указанный файл уже существует. Перезаписать?");
inline const QString kReplaceChosen = QStringLiteral("Файл с выбранным именем уже существует!\rПерезаписать файл?");
inline const QString kReplaceChosenVisual = QStringLiteral("Файл с выбранным именемм уже существует!\rПерезаписать файл?");
inline const QString kReplaceSaveAs = QStringLiteral("Файл с таким именем существует! Переписать?");
inline const QString kConfigTableFilter = QStringLiteral("Файл конфигурации (*.bin)|*.bin");
inline const QString kVisualFilter = QStringLiteral("Файл визуализации (*.vsl)|*.vsl");
inline const QString kTableErrors = QStringLiteral("Обнаружены ошибки в таблицах переменных,\r\nвизуализации или треков! Просмотр запрещен.");
inline const QString kSaveFailed = QStringLiteral("Ошибка сохранения файла ");
inline const QString kConfigFilter = QStringLiteral("Файлы конфигурации (*.bin)|*.bin|Все файлы (*.*)|*.*");
inline const QString kProjectFilter = QStringLiteral("Файл проекта (*.prj)|*.prj");
inline const QString kMarkedTabClose = QStringLiteral("Для закрытия закладки рабочего файла снимите метку с прибора!");
inline const QString kTabCloseQuestion = QStringLiteral("При закрытии вкладки несохраненные данные \r\nбудут потеряны! Закрыть вкладку?");
inline const QString kTabOfOtherDevice = QStringLiteral(
    "Переход на закладку с рабочим файлом, не принадлежащему \r\nприбору с установленной меткой невозможен.\r\n"
    "Снимите метку с выбранного прибора или установите метку на прибор,\r\nна рабочий файл которого вы хотите перейти.");
inline const QString kOpenedFile = QStringLiteral("открытие файла - ");
inline const QString kSavedFile = QStringLiteral("сохранение файла - ");
} // namespace workfiletexts

// The project's commands on its file and its devices' work files: create,
// open and save the project, add and delete devices, attach, open, create,
// save, save as and remove work files, the work-file tabs, the transfer
// commands that raise device tasks, and whether anything is unsaved. Every
// question goes through the Operator; the window calls these and shows the
// result.
class WorkFiles
{
public:
    WorkFiles(Project &project, Operator &op, WorkTabs &tabs, DeviceTasks &tasks, int &regim);

    // The visualisation sub-mode the table files switch to (0 variables); none: not switched.
    int *subRegimVis = nullptr;

    // Where the commands reach the windows; all optional.
    struct Hooks
    {
        std::function<void(const QString &line)> logLine;  // one line of the message list, as given
        std::function<void()> treeChanged;                 // redraw the tree (it keeps what was open)
        std::function<void()> collapseTree;                // redraw collapsed to the devices
        std::function<void()> expandTree;                  // redraw fully expanded
        std::function<void(int tag)> expandNode;           // bring a work-file node into view
        std::function<bool()> busy;                        // an exchange cycle is on the line
        std::function<bool()> searching;                   // a device search holds the line: no project save
        std::function<void()> projectReplaced;             // created or opened: tasks off, exchange off
        std::function<void()> projectCreated;              // the task timer runs at 500 ms from now on
        std::function<void()> devicesChanged;              // a device added or deleted
        std::function<void(TPribor &)> recordShown;        // the configuration pages show a new record
        std::function<bool()> checkPaths;                  // "Проверить пути" with the tree showing problems
        // The events view: records of a file just opened, or a file to show again.
        std::function<void(const QString &path, const QList<events::TEventRecord> &records)> eventsOpened;
        std::function<void(const QString &path)> eventsShown;
        std::function<void(const QString &path)> workFileRemoved; // its path, now "Нет файла"
        std::function<void(int tag)> readEvents;                  // "Считать из прибора" on an event node
    } hooks;

    // What was last opened or shown; "Нет файла" when nothing.
    QString CurrentConfigFile = kNoFile;
    QString CurrentEventFile = kNoFile;
    QString CurrentVisualFile = kNoFile;
    int CurrentTab = 0;
    QString CurrentTabPath;

    // --- the project ---
    bool createProject();                   // "Создать"
    bool openProject();                     // "Открыть"
    bool openProjectFile(const QString &path);
    bool saveProject();                     // "Сохранить"
    bool saveProjectAs();                   // "Сохранить как..."
    bool saveAll();                         // "Сохранить все": false when some save failed
    // The project differs from its file, or an open work file from its own.
    bool unsaved();
    bool workFilesChanged() const;
    // A controller's configuration differs from its file as last read or written.
    static bool configUnsaved(const TPribor &device);
    // The closing question; false when the window must stay open.
    bool askToSaveAtClose();

    // --- devices ---
    // The tree's popup commands, by their command word.
    void command(const PopupItem &item);
    TParamsPrib *addSingleDevice(int typeIndex);
    bool deleteDevice(int deviceTag);

    // --- work files and their tabs ---
    bool openWorkFile(int tag);             // a double click on the node, or a tab restored at start
    void viewWorkFile(int tag);             // show an open work file: its device current, its mode
    bool closeTab(int index, bool bulk = false);
    void closeAllTabs();
    bool activateTab(int index);            // the person chose a tab
    bool tabAllowed(int index) const;       // tabs of other devices than the marked one are locked
    void keepTabAllowed();
    void restoreTabs(const QList<int> &tags, int activeTag);
    bool saveWorkFile(int tag);             // the work file to its own path
    bool saveActiveWorkFile();              // "Сохранить рабочий файл"
    void Delete_File(int tag);              // its tab closed, its path "Нет файла"
    bool removeWorkFile(int tag);           // "Удалить файл", with its question

    // --- a controller's configuration file ---
    bool chooseAndOpenConfigFile(int tag);  // " Прочитать из файла " and "Открыть файл"
    bool loadConfigFile(int tag, const QString &path);
    bool saveConfigFile(int tag, const QString &path);
    bool saveConfigFileAs(int tag);         // " Записать в файл " and "Сохранить файл как..."
    bool createConfigFile(int tag);         // "Создать файл"

    // --- a controller's event files ---
    bool chooseAndOpenEventFile(int tag);   // "Открыть файл"
    bool openEventFile(int tag, const QString &path);
    bool saveEventFileAs(int tag);          // "Сохранить файл как..."
    // The marked device's event log was read into `path`: its tab shows it.
    void eventFileRead(const QString &path);

    // --- configuration tables (Dorvik, Ferrel) and visualisation files ---
    bool isConfigTableTag(int tag) const;
    bool isVisualTag(int tag) const;
    bool openTableFile(int tag, const QString &path);   // as a work file, with its questions and messages
    bool chooseAndOpenTableFile(int tag);               // "Открыть файл"
    bool saveTableFile(int tag, const QString &path);
    bool saveTableFileAs(int tag);                      // "Сохранить файл как..."
    bool createTableFile(int tag);                      // "Создать файл"
    // Attaches a file to the device without writing it: the tables are built
    // empty, its tab opens and shows.
    void attachTableFile(int tag, const QString &path);
    // The tables differ from what their file last held (or, never saved,
    // from what was built).
    static bool tablesUnsaved(TPribor &device, tags::Node node);
    // The visualisation toggle pressed: the current device's visualisation
    // file opened or attached, then the three table checks; false (after the
    // message) when a table has errors.
    bool startVisualisation();
    // The configuration table's "Запиcать" asked for one variable: the task is raised.
    void raiseTableWrite();

    // --- commands that raise device tasks ---
    void readConfigFromDevice(int configTag);   // 0: the current device's configuration
    void writeConfigToDevice(int configTag);
    void resetDevice();

    // Refuses a command while an exchange cycle waits on the line.
    bool refuseWhileExchanging();
    bool refuseWhileSearching();
    TPribor *deviceOfTag(int tag) const;
    bool isZelvarConfigTag(int tag) const;
    bool isEventTag(int tag) const; // of a device whose type keeps an event log

private:
    bool askToSaveBeforeReplacing();
    void attach(TParamsPrib &rec, int fileTag, const QString &path);
    void log(const QString &action, const QString &path);
    void treeChanged();
    void expandNode(int tag);
    bool busy() const { return hooks.busy && hooks.busy(); }
    bool askFile(bool save, const QString &title, const QString &filter, const QString &initial, QString &chosen);
    bool readTableFile(int tag, const QString &path);
    void tablesShown(int tag, const QString &path);
    bool updateTableAlarms();

    Project &m_project;
    Operator &m_op;
    WorkTabs &m_tabs;
    DeviceTasks &m_tasks;
    int &m_regim;
};

} // namespace kelvo
