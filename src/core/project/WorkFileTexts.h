/*
 * Holds the user-facing messages, questions and file-dialog filters of the work-file commands,
 * kept in one place as Russian text.
 */
#pragma once

#include <QString>

namespace kelvo::workfiletexts {

// Both refusals in WorkFileContext show this text, for an exchange and for a device search.
inline const QString kWaitExchange = QStringLiteral("Дождитесь окончания обмена с прибором.");
// Ends in a space, as a prefix for text added after it. kSaveFailed, kOpenedFile and kSavedFile
// end the same way.
inline const QString kUnsavedBeforeReplace = QStringLiteral("При открытии файла несохраненные данные будут потеряны!\n\rСохранить файл ");
inline const QString kUnsavedAtClose = QStringLiteral("Имеются несохраненные данные! \r\nСохранить данные?");
inline const QString kExists = QStringLiteral("Указанный файл уже существует. Перезаписать?");
inline const QString kReplaceChosen = QStringLiteral("Файл с выбранным именем уже существует!\rПерезаписать файл?");
inline const QString kReplaceChosenVisual = QStringLiteral("Файл с выбранным именемм уже существует!\rПерезаписать файл?");
inline const QString kReplaceSaveAs = QStringLiteral("Файл с таким именем существует! Переписать?");
// Filters are written as description|pattern pairs separated by bars. kConfigFilter holds two such
// pairs.
inline const QString kConfigTableFilter = QStringLiteral("Файл конфигурации (*.bin)|*.bin");
inline const QString kVisualFilter = QStringLiteral("Файл визуализации (*.vsl)|*.vsl");
// The line breaks differ among these texts (\r\n, \n\r and a lone \r) and are kept as written.
inline const QString kTableErrors = QStringLiteral("Обнаружены ошибки в таблицах переменных,\r\nвизуализации или треков! Просмотр запрещен.");
inline const QString kSaveFailed = QStringLiteral("Ошибка сохранения файла ");
inline const QString kConfigFilter = QStringLiteral("Файлы конфигурации (*.bin)|*.bin|Все файлы (*.*)|*.*");
inline const QString kProjectFilter = QStringLiteral("Файл проекта (*.prj)|*.prj");
inline const QString kMarkedTabClose = QStringLiteral("Для закрытия закладки рабочего файла снимите метку с прибора!");
inline const QString kTabCloseQuestion = QStringLiteral("При закрытии вкладки несохраненные данные \r\nбудут потеряны! Закрыть вкладку?");
inline const QString kTabOfOtherDevice = QStringLiteral(
    "Переход на закладку с рабочим файлом, не принадлежащему \r\nприбору с установленной меткой невозможен.\r\n"
    "Снимите метку с выбранного прибора или установите метку на прибор,\r\nна рабочий файл которого вы хотите перейти.");
// Each ends with a dash and a space, as a lead-in to the text that follows.
inline const QString kOpenedFile = QStringLiteral("открытие файла - ");
inline const QString kSavedFile = QStringLiteral("сохранение файла - ");

} // namespace kelvo::workfiletexts
